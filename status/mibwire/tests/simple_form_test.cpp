// The simple record form: conversion to and from the standard form, the default community
// and its setting, and the allocation helpers.
#include "test_messages.h"

#include "status/mibwire/mibwire.h"

#include "platform/base/profile.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvia::mibwire::testing;

namespace {

// Checks the conversions between the simple and the standard records without any network. Requests
// go through snmp_simple2standard. Answers are first built as response messages by buildMessage,
// parsed by snmp_parse with a fixed peer address and then handed to snmp_standard2simple. The
// tests free the records they receive. The community setting is kept in a profile file that
// outlives a single call, so the test that sets it also removes it again.
SNMP_PDU* decoded(const std::vector<Binding>& bindings) {
    Bytes message = buildMessage(SNMP_PDU_RESPONSE, 5, bindings);
    return snmp_parse(message.data(), int(message.size()), 0x0201A8C0);
}

} // namespace

// One request record is converted three times: with neither community nor setting, with a setting
// only, and with a community of its own. The first step relies on no setting being present in the
// profile.
TEST(SimpleForm, EmptyCommunityBecomesTheDefaultAndItsSetting) {
    SNMP_SIMPLE_VAR var{};
    std::strcpy(var.oid, "1.3.6.1.2.1.1.5.0");
    SNMP_SIMPLE_PDU request{};
    request.type = SNMP_PDU_GET;
    request.count = 1;
    request.vars = &var;

    SNMP_PDU* pdu = snmp_simple2standard(&request);
    ASSERT_NE(pdu, nullptr);
    EXPECT_STREQ(request.community, "zadado") << "written back into the request";
    EXPECT_STREQ(pdu->community, "zadado");
    // The length counts the six characters without the terminating NUL.
    EXPECT_EQ(pdu->communityLength, 6u);
    EXPECT_EQ(pdu->type, SNMP_PDU_GET);
    EXPECT_EQ(pdu->errorStatus, 0);
    EXPECT_GT(pdu->requestId, 0);
    ASSERT_NE(pdu->varbinds, nullptr);
    // The variable's type was left at zero, yet the varbind of a GET comes out as a NULL.
    EXPECT_EQ(pdu->varbinds->type, SNMP_TYPE_NULL);
    // The nine arcs of 1.3.6.1.2.1.1.5.0, the final zero included.
    EXPECT_EQ(pdu->varbinds->nameLength, 9u);
    free_snmp_pdu(pdu);

    ASSERT_TRUE(WritePrivateProfileString("SNMP", "Community", "site-secret", "mibwire.ini"));
    // The first conversion wrote the default into the request, so it has to be emptied again, or
    // that text would count as a given community and the setting would not show.
    request.community[0] = 0;
    pdu = snmp_simple2standard(&request);
    ASSERT_NE(pdu, nullptr);
    EXPECT_STREQ(pdu->community, "site-secret");
    free_snmp_pdu(pdu);
    // A null value deletes the key, so later conversions find no setting again.
    ASSERT_TRUE(WritePrivateProfileString("SNMP", "Community", nullptr, "mibwire.ini"));

    std::strcpy(request.community, "given");
    pdu = snmp_simple2standard(&request);
    ASSERT_NE(pdu, nullptr);
    EXPECT_STREQ(pdu->community, "given");
    free_snmp_pdu(pdu);
}

TEST(SimpleForm, RequestIdsDifferFromCallToCall) {
    // Neither count nor vars is set: a request without variables converts as well.
    SNMP_SIMPLE_PDU request{};
    request.type = SNMP_PDU_GET;
    std::set<LONG> ids;
    for (int i = 0; i < 50; ++i) {
        SNMP_PDU* pdu = snmp_simple2standard(&request);
        ASSERT_NE(pdu, nullptr);
        ids.insert(pdu->requestId);
        free_snmp_pdu(pdu);
    }
    // The set drops repeated ids, so 46 different ones out of 50 still pass: a few chance repeats
    // are allowed, a constant id is not.
    EXPECT_GT(ids.size(), 45u);
}

TEST(SimpleForm, RequestValuesAndRefusedIdentifiers) {
    SNMP_SIMPLE_VAR vars[2] = {};
    std::strcpy(vars[0].oid, "1.3.6.1.2.1.1.4.0");
    vars[0].type = SNMP_TYPE_OCTETS;
    // No NUL is copied, since valueLength alone tells how many bytes belong to the value.
    std::memcpy(vars[0].value, "abc", 3);
    vars[0].valueLength = 3;
    std::strcpy(vars[1].oid, "1.3.6.1.2.1.1.7.0");
    vars[1].type = SNMP_TYPE_NULL;
    vars[1].valueLength = 200; // a NULL carries no bytes whatever the length says
    SNMP_SIMPLE_PDU request{};
    request.type = SNMP_PDU_SET;
    std::strcpy(request.community, "private");
    request.count = 2;
    request.vars = vars;
    SNMP_PDU* pdu = snmp_simple2standard(&request);
    ASSERT_NE(pdu, nullptr);
    auto bindings = bindingsOf(pdu);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].value, bytesOfText("abc"));
    EXPECT_EQ(bindings[1].type, SNMP_TYPE_NULL);
    EXPECT_TRUE(bindings[1].value.empty());
    free_snmp_pdu(pdu);

    // A leading dot, an empty text and a name in place of a number are each refused. One bad
    // identifier fails the whole request, although the second variable is still valid.
    for (const char* bad : {".1.3.6.1", "", "iso.3.6"}) {
        std::strcpy(vars[0].oid, bad);
        EXPECT_EQ(snmp_simple2standard(&request), nullptr) << bad;
    }
    // The identifier is made valid again, so that the refusal can only come from the length.
    std::strcpy(vars[0].oid, "1.3.6.1");
    vars[0].valueLength = 1537;
    EXPECT_EQ(snmp_simple2standard(&request), nullptr) << "length beyond the value field";
}

TEST(SimpleForm, AnswerFillsAtMostTheCapacity) {
    SNMP_PDU* pdu = decoded({{"1.3.6.1.2.1.1.1.0", SNMP_TYPE_OCTETS, bytesOfText("one")},
                             {"1.3.6.1.2.1.1.2.0", SNMP_TYPE_INTEGER, bytesOfU32(2)},
                             {"1.3.6.1.2.1.1.3.0", SNMP_TYPE_TIMETICKS, bytesOfU32(3)},
                             {"1.3.6.1.2.1.1.4.0", SNMP_TYPE_GAUGE, bytesOfU32(4)},
                             {"1.3.6.1.2.1.1.5.0", SNMP_TYPE_COUNTER, bytesOfU32(5)}});
    ASSERT_NE(pdu, nullptr);
    SNMP_SIMPLE_VAR vars[4] = {};
    // The array has one element more than the capacity given below. Its fill pattern shows whether
    // the conversion writes past the third element.
    std::memset(&vars[3], 0xEE, sizeof vars[3]);
    SNMP_SIMPLE_PDU answer{};
    answer.type = 0x77;
    answer.count = 3;
    answer.vars = vars;
    // Five bindings meet a capacity of three: the surplus is dropped and the conversion still
    // reports success.
    ASSERT_EQ(snmp_standard2simple(pdu, &answer), 0);
    EXPECT_EQ(answer.count, 3u) << "the count field stays the capacity";
    EXPECT_EQ(answer.type, 0x77) << "the type byte is left alone";
    EXPECT_EQ(answer.peer, 0x0201A8C0u);
    EXPECT_STREQ(answer.community, "public");
    EXPECT_STREQ(vars[0].oid, "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(textOf(vars[0]), "one");
    EXPECT_EQ(numberOf(vars[1]), 2u);
    EXPECT_EQ(vars[2].type, SNMP_TYPE_TIMETICKS);
    EXPECT_EQ(vars[3].type, 0xEE) << "elements past the capacity are untouched";
    free_snmp_pdu(pdu);
}

// Tries both sides of the limit: 1535 bytes fit and leave value[1535] for the closing NUL, while
// 1536 bytes would leave no room for it and are refused.
TEST(SimpleForm, AnswerValueLimit) {
    for (std::size_t length : {std::size_t(1535), std::size_t(1536)}) {
        SNMP_PDU* pdu = decoded({{"1.3.6.1.2.1.1.1.0", SNMP_TYPE_OCTETS, Bytes(length, 'v')}});
        ASSERT_NE(pdu, nullptr);
        SNMP_SIMPLE_VAR var{};
        SNMP_SIMPLE_PDU answer{};
        answer.count = 1;
        answer.vars = &var;
        EXPECT_EQ(snmp_standard2simple(pdu, &answer), length < 1536 ? 0 : -1) << length;
        if (length == 1535) {
            EXPECT_EQ(var.valueLength, 1535u);
            EXPECT_EQ(var.value[1535], 0);
        }
        free_snmp_pdu(pdu);
    }
}

// Asks for three records with two variables each. The same record count goes back to the free
// function, which also accepts a null pointer, and a request for no records yields null.
TEST(SimpleForm, AllocationHelpers) {
    SNMP_SIMPLE_PDU* pdus = MIBWIRE_MallocSnmpSimplePdu(3, 2);
    ASSERT_NE(pdus, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pdus[i].count, 2u);
        ASSERT_NE(pdus[i].vars, nullptr);
        // Index 1 is the last variable of each record, so this reads the far end of its array.
        EXPECT_EQ(pdus[i].vars[1].valueLength, 0u);
        EXPECT_EQ(pdus[i].community[0], 0);
    }
    MIBWIRE_FreeSnmpSimplePdu(3, pdus);
    MIBWIRE_FreeSnmpSimplePdu(3, nullptr);
    EXPECT_EQ(MIBWIRE_MallocSnmpSimplePdu(0, 1), nullptr);
}
