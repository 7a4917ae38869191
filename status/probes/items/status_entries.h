// The entries the status modules write for the monitors, beside the small ones in
// statapi_types.h. Every entry starts with a reserved 32-bit 0; a valid byte is 1 when the field
// after it was filled; texts are NUL-terminated and hold at most their field's size - 1 bytes;
// bytes no field names stay zero. The layouts cross module boundaries.
#pragma once

#include "status/statapi/statapi_types.h"

#include <cstddef>

extern "C" {

// A valid byte and a number at the next 4-byte boundary.
struct STATAPI_FLAGNUM {
    // Tells a number that was filled in as 0 from one that was never filled; value alone cannot.
    BYTE valid;
    BYTE padding[3];
    LONG value;
};

// Strings behind a one-byte flag need no alignment, so the fields follow each other without gaps:
// device at 5, location at 262, mac at 519. They end at 525, and the DWORD's alignment rounds the
// entry up to 528, leaving three unnamed bytes at the tail.
struct STATAPI_INFO {
    DWORD reserved;
    BYTE deviceValid;
    char device[256];
    BYTE locationValid;
    char location[256];
    BYTE macValid;
    BYTE mac[6];
};

struct STATAPI_OPTION {
    DWORD reserved;
    BYTE valid;
    // Kind 5 covers two types, so kind alone does not tell an object identifier from an IP
    // address.
    BYTE kind; // 1 integer, 2 counter, 3 octet string, 5 object identifier or IP address
    BYTE value[256];
    BYTE padding[2];
    // Counts the whole value, while value has room for 256 bytes; a copy out of value is bounded
    // by both.
    DWORD length; // the full value length
};

// Here the flag for index is a full DWORD, unlike the one-byte flags of the three texts, so index
// sits at 8 and languageValid at 12.
struct STATAPI_LANG {
    DWORD reserved;
    DWORD valid;
    LONG index;
    BYTE languageValid;
    char language[256];
    BYTE countryValid;
    char country[256];
    BYTE convertedValid;
    char converted[256];
};

// Shares its size of 784 bytes with STATAPI_LANG, STATAPI_APPLETALK and STATAPI_VERSION, so the
// size of an entry does not tell which type it is.
struct STATAPI_INTERPRETER {
    DWORD reserved;
    STATAPI_FLAGNUM family;
    BYTE nameValid;
    char name[256];
    BYTE levelValid;
    char level[256];
    BYTE versionValid;
    char version[256];
};

// description ends at 261, statusValid takes that byte and two padding bytes bring status to 264.
// statusText has no valid byte of its own.
struct STATAPI_FININFO {
    DWORD reserved;
    BYTE descriptionValid;
    char description[256];
    BYTE statusValid;
    BYTE padding[2];
    LONG status;
    char statusText[256];
    // Two separate facts in each pair: valid says whether the finisher function was seen, value
    // whether it is present. A value of 0 means "absent" only when valid is 1.
    STATAPI_FLAGNUM staple, shift, punch, fold, stitch; // seen byte, present flag
};

// Each text stands right behind the number it belongs to. Three single bytes follow spotColors, at
// 284, 285 and 286, so one padding byte is enough to bring lifeCount to 288.
struct STATAPI_MARKER {
    DWORD reserved;
    STATAPI_FLAGNUM technology;
    char technologyText[256];
    STATAPI_FLAGNUM processColors;
    STATAPI_FLAGNUM spotColors;
    BYTE colorKnown;
    BYTE colorDevice;
    BYTE lifeCountValid;
    BYTE padding1;
    LONG lifeCount;
    STATAPI_FLAGNUM powerOnCount;
    STATAPI_FLAGNUM counterUnit;
    char counterUnitText[256];
    STATAPI_FLAGNUM xAddressability;
    STATAPI_FLAGNUM yAddressability;
    STATAPI_FLAGNUM addressabilityUnit;
    char addressabilityUnitText[256];
};

// The two texts stand together, and unitText has no number beside it; the four numbers follow from
// 524 on.
struct STATAPI_COUNTER {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    char typeText[256];
    char unitText[256];
    STATAPI_FLAGNUM level, maximum, rollOver, counterClass;
};

struct STATAPI_COLORCALIB {
    DWORD reserved;
    // One valid byte covers both raw and mapped. Each element takes 12 bytes, so element i starts
    // at 4 + 12 * i: cyan (1) at 16, black (4) at 52, and the entry ends at 64.
    struct {
        BYTE valid;
        BYTE padding[3];
        LONG raw;
        LONG mapped;
    } values[5]; // offset, cyan, magenta, yellow, black
};

struct STATAPI_IMAGEAREA {
    DWORD reserved;
    // Element i starts at 4 + 8 * i; the last magenta value is index 5, at 44.
    STATAPI_FLAGNUM values[8]; // average C, M, Y, K, then last C, M, Y, K
};

// The flag and the six MAC bytes end at 11, so uptimeValid at 11 leaves uptime aligned at 12
// without padding.
struct STATAPI_NETINFO {
    DWORD reserved;
    BYTE macValid;
    BYTE mac[6];
    BYTE uptimeValid;
    DWORD uptime; // seconds
    // Counter i starts at 16 + 8 * i, the last one (18) at 160, which gives the size of 168. The
    // position is the only mark of which counter it is.
    STATAPI_FLAGNUM counters[19];
};

// Four number and text pairs of 264 bytes each come first and end at 1060. Three flagged texts of
// 257 bytes and pollingValid then add 772, a multiple of 4, so polling falls on 1832 with no
// padding.
struct STATAPI_NETWARE {
    DWORD reserved;
    STATAPI_FLAGNUM enable;
    char enableText[256];
    STATAPI_FLAGNUM frame;
    char frameText[256];
    STATAPI_FLAGNUM mode;
    char modeText[256];
    STATAPI_FLAGNUM bin;
    char binText[256];
    BYTE nameValid;
    char name[256];
    BYTE treeValid;
    char tree[256];
    BYTE contextValid;
    char context[256];
    BYTE pollingValid;
    LONG polling;
};

struct STATAPI_APPLETALK {
    DWORD reserved;
    STATAPI_FLAGNUM enable;
    char enableText[256];
    BYTE nameValid;
    char name[256];
    BYTE zoneValid;
    char zone[256];
    BYTE padding[2];
};

struct STATAPI_FAXCHANNEL {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    char typeText[256];
    STATAPI_FLAGNUM status;
    char statusText[256];
    STATAPI_FLAGNUM sendSpeed;
    STATAPI_FLAGNUM receiveSpeed;
    BYTE numberValid;
    char number[256];
    BYTE padding[3];
};

// Ends in the same run of valid, mask, text and bit as STATAPI_FAXCOMP, where the extra kind moves
// each of them 8 bytes on: text is at 12 here and at 20 there. The two cannot be read through one
// pointer type.
struct STATAPI_FAXBIT {
    DWORD reserved;
    BYTE valid;
    BYTE padding[3];
    DWORD mask;
    char text[256];
    DWORD bit;
};

struct STATAPI_FAXCOMP {
    DWORD reserved;
    STATAPI_FLAGNUM kind; // 1 mono, 2 gray, 3 colour
    BYTE valid;
    BYTE padding[3];
    DWORD mask;
    char text[256];
    DWORD bit;
};

// The 256-byte reserved blocks hold places open: without reserved1, colorValid would move from 300
// to 44. padding2 is a single byte because percentValid falls on 830, two short of the aligned
// 832.
struct STATAPI_TONER {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    STATAPI_FLAGNUM colorIndex;
    STATAPI_FLAGNUM maximum;
    STATAPI_FLAGNUM level;
    STATAPI_FLAGNUM unit;
    BYTE reserved1[256];
    BYTE colorValid;
    BYTE padding[3];
    LONG color[3];
    BYTE reservedFlag;
    BYTE reserved2[256];
    BYTE nameValid;
    char name[256];
    BYTE percentValid;
    BYTE padding2;
    LONG percent;
    char remainText[256];
};

// Carries much the same facts as STATAPI_TONER but at other offsets: level is at 276 here and at
// 28 there, percent's number at 552 against 832.
struct STATAPI_SUPPLIES {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    BYTE nameValid;
    char name[256];
    BYTE maximumValid;
    BYTE padding1[2];
    LONG maximum;
    STATAPI_FLAGNUM level;
    STATAPI_FLAGNUM unit;
    BYTE reserved1[256];
    STATAPI_FLAGNUM percent;
    char remainText[256];
};

// row and showIndex have no flags of their own, while the other values each have one. The name's
// odd length puts optionValid at 281, so two padding bytes bring option to 284.
struct STATAPI_TONERCAP {
    DWORD reserved;
    BYTE listed;
    BYTE padding[3];
    LONG row;
    LONG showIndex;
    STATAPI_FLAGNUM type;
    BYTE nameValid;
    char name[256];
    BYTE optionValid;
    BYTE padding1[2];
    LONG option;
    STATAPI_FLAGNUM life;
    BYTE capacityValid;
    char capacityText[256];
    BYTE reserved1[3];
};

// The fields are named by the tag they come from. From tag112Valid to tag510 the run is the same
// as in STATAPI_LOGINFO, but 8 bytes further on, because tag100 exists only here: tag112Valid is
// at 36, there at 28.
struct STATAPI_CURRENTJOB {
    DWORD reserved;
    STATAPI_FLAGNUM tag118;
    STATAPI_FLAGNUM tag200;
    STATAPI_FLAGNUM tag127; // the error type
    STATAPI_FLAGNUM tag100;
    BYTE tag112Valid;
    // A tag text holds at most 127 bytes and its NUL; tag114 holds 63.
    char tag112[128];
    BYTE tag114Valid;
    char tag114[64];
    BYTE padding1[2];
    DWORD tag114Length;
    BYTE tag113Valid;
    char tag113[128];
    BYTE tag510Valid;
    BYTE padding2[2];
    DWORD tag510; // the data bytes as they stand
    BYTE unfilledValid;
    BYTE reserved1[19];
    STATAPI_FLAGNUM mappedErrorType;
    BYTE reserved2[260];
};

// The tags do not stand in numeric order: tag184 at 504 comes before tag183 at 512. Both have the
// same type, so swapping them would still compile but for the offset check on tag183.
struct STATAPI_LOGINFO {
    DWORD reserved;
    STATAPI_FLAGNUM tag118;
    STATAPI_FLAGNUM tag200;
    STATAPI_FLAGNUM tag127;
    BYTE tag112Valid;
    char tag112[128];
    BYTE tag114Valid;
    char tag114[64];
    BYTE padding1[2];
    DWORD tag114Length;
    BYTE tag113Valid;
    char tag113[128];
    BYTE tag510Valid;
    BYTE padding2[2];
    DWORD tag510;
    BYTE reservedFlag;
    BYTE reserved1[19];
    STATAPI_FLAGNUM tag192; // the log number
    STATAPI_FLAGNUM tag193;
    STATAPI_FLAGNUM tag120;
    // The value is a byte count, not the data; bytes122 has no terminator, so the count tells how
    // much of its 32 bytes is meant. data123 and bytes123 work the same way.
    STATAPI_FLAGNUM data122; // length of the tag 122/195 data
    BYTE bytes122[32];
    STATAPI_FLAGNUM data123; // length of the tag 123/196 data
    BYTE bytes123[32];
    STATAPI_FLAGNUM tag144;
    STATAPI_FLAGNUM tag181;
    STATAPI_FLAGNUM tag184;
    STATAPI_FLAGNUM tag183;
    BYTE tag187Valid;
    char tag187[128];
    BYTE tag191Valid;
    BYTE padding3[2];
    LONG tag191;
    STATAPI_FLAGNUM notifyType;
    BYTE messageValid;
    char message[256];
    BYTE reserved2[3];
};

struct STATAPI_LOGSTART {
    DWORD reserved;
    DWORD lowest; // the lowest log number wanted
};

// The record a Parse member decodes (the trap's data); at the platform's pointer width.
struct STATAPI_PARSEREQUEST {
    // With 8-byte pointers the compiler leaves a four-byte gap after this field, which puts record
    // at 8.
    DWORD reserved;
    // Only the address crosses the boundary, so the record's memory must stay valid for as long as
    // the request is used.
    const BYTE* record;
    DWORD length;
    LONG defaultNumber;
};

// The doubles give the whole entry an alignment of 8. After the name, widthValid at 261 needs two
// padding bytes to reach 264, but lengthValid at 272 needs seven to reach 280.
struct STATAPI_TRAY {
    DWORD reserved;
    BYTE nameValid;
    char name[256];
    BYTE widthValid;
    BYTE padding1[2];
    double width;
    BYTE lengthValid;
    BYTE padding2[7];
    double length;
    STATAPI_FLAGNUM sizeUnit;
    BYTE reserved1[256];
    STATAPI_FLAGNUM sizeCode;
    BYTE paperValid;
    char paper[256];
    BYTE mediaCodeValid;
    BYTE padding3[2];
    LONG mediaCode;
    BYTE mediaNameValid;
    char mediaName[256];
    BYTE maximumValid;
    BYTE padding4[2];
    LONG maximum;
    STATAPI_FLAGNUM level;
    STATAPI_FLAGNUM capacityUnit;
    // Belongs to sizeUnit, which stands far above at 288; the text right behind sizeUnit's number
    // is reserved1.
    char sizeUnitText[256];
    STATAPI_FLAGNUM percent;
    char remainText[256];
};

struct STATAPI_TCP {
    DWORD reserved;
    STATAPI_FLAGNUM enable;
    char enableText[256];
    STATAPI_FLAGNUM dhcp;
    char dhcpText[256];
    // The octets keep their order in memory, so the number depends on the machine: octets 1, 2, 3,
    // 4 read as 0x04030201 on a little-endian one. Read them byte by byte rather than by shifting
    // the value.
    STATAPI_FLAGNUM ip, subnet, gateway; // addresses as the four octets arrive
};

struct STATAPI_TCPIPV6 {
    DWORD reserved;
    STATAPI_FLAGNUM protocol;
    char enableText[256];
    char enableCaption[256];
    STATAPI_FLAGNUM autoConf;
    char autoConfText[256];
    char autoConfCaption[256];
    BYTE addressValid;
    // Needed although address is a byte array: the compiler would not align it by itself, and
    // without these bytes address would start at 1045 instead of 1048. The same goes for padding2
    // and router.
    BYTE padding1[3];
    BYTE address[16];
    LONG addressShow;
    char addressCaption[256];
    BYTE routerValid;
    BYTE padding2[3];
    BYTE router[16];
    LONG routerShow;
    char routerCaption[256];
};

// The order of value and caption changes between the groups: the host's caption (525) comes before
// the host (781), but the domain (1038) comes before its caption (1294). Both are char[256], so a
// mix-up compiles.
struct STATAPI_TCPOPT {
    DWORD reserved;
    STATAPI_FLAGNUM dnsEnable;
    char dnsEnableText[256];
    char dnsEnableCaption[256];
    BYTE hostValid;
    char hostCaption[256];
    char host[256];
    BYTE domainValid;
    char domain[256];
    char domainCaption[256];
    BYTE dns1Valid;
    // dns1Valid falls on 1550, so one byte reaches the boundary at 1552. dns2 starts on a boundary
    // and can use STATAPI_FLAGNUM with its three padding bytes.
    BYTE padding1;
    DWORD dns1;
    char dns1Caption[256];
    STATAPI_FLAGNUM dns2;
    char dns2Caption[256];
    STATAPI_FLAGNUM wins1;
    char wins1Caption[256];
    STATAPI_FLAGNUM wins2;
    char wins2Caption[256];
};

struct STATAPI_SMB {
    DWORD reserved;
    STATAPI_FLAGNUM netbios;
    char netbiosText[256];
    STATAPI_FLAGNUM overTcp;
    char overTcpText[256];
    BYTE computerValid;
    char computer[256];
    BYTE workgroupValid;
    char workgroup[256];
    BYTE commentValid;
    char comment[256];
    BYTE reserved1;
};

// The name ends at 525, so autoIpValid and two padding bytes bring autoIp to 528.
struct STATAPI_RENDEZVOUS {
    DWORD reserved;
    STATAPI_FLAGNUM enable;
    char enableText[256];
    BYTE nameValid;
    char name[256];
    BYTE autoIpValid;
    BYTE padding[2];
    DWORD autoIp;
};

// A long run of numbers, each followed by its text, broken by the two doubles. Three padding bytes
// take widthValid from 532 to the 8-byte boundary at 536, and seven take lengthValid from 544 to
// 552.
struct STATAPI_SCNODH {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    char typeText[256];
    STATAPI_FLAGNUM sizeUnit;
    char sizeUnitText[256];
    BYTE widthValid;
    BYTE padding1[3];
    double width;
    BYTE lengthValid;
    BYTE padding2[7];
    double length;
    BYTE sizeValid;
    char sizeText[256];
    BYTE maximumValid;
    BYTE padding3[2];
    LONG maximum;
    STATAPI_FLAGNUM level;
    char levelText[256];
    STATAPI_FLAGNUM unit;
    char unitText[256];
    STATAPI_FLAGNUM speedUnit;
    char speedUnitText[256];
    // Being a whole number, it cannot keep a fraction: 3000 becomes 50, but 90 has no exact place
    // here.
    STATAPI_FLAGNUM speed; // divided by 60
    char speedText[256];
    STATAPI_FLAGNUM duplex;
    char duplexText[256];
    STATAPI_FLAGNUM order;
    char orderText[256];
    STATAPI_FLAGNUM status;
    char statusText[256];
};

// The five numbers share one text, which belongs to resolutionUnit, the last of them.
struct STATAPI_SCNSENSOR {
    DWORD reserved;
    STATAPI_FLAGNUM lifeCount, powerOnCount, resolutionX, resolutionY, resolutionUnit;
    char unitText[256];
};

struct STATAPI_VERSION {
    DWORD reserved;
    STATAPI_FLAGNUM type;
    char typeName[256];
    BYTE versionValid;
    char version[256];
    BYTE numberValid;
    char number[256];
    BYTE reserved1[2];
};

struct STATAPI_SRVINFO {
    DWORD reserved;
    BYTE descriptionValid;
    char description[256];
    BYTE emailValid;
    char email[256];
    BYTE urlValid;
    char url[256];
    BYTE reserved1;
};

// Speed and power save share one shape: two numbers and a map text.
struct STATAPI_TWOVALUES {
    // No field says which of the two uses an entry has; the reader must know it from what was
    // asked for.
    DWORD reserved;
    STATAPI_FLAGNUM first;
    STATAPI_FLAGNUM second;
    char text[256];
};

// notetext's request and answer.
struct STATAPI_MSGKEY {
    // On a 64-bit platform four unnamed bytes follow, and values starts at 8.
    DWORD count;                  // number of values
    const STATAPI_OPTION* values; // as the option queries return them
};

struct STATAPI_MSGREQUEST {
    DWORD reserved;
    // The number of alerts is not in this record; it travels separately, so the two must be kept
    // in step.
    const STATAPI_STATUS* alerts; // p2 of them
    STATAPI_MSGKEY keys[4];       // key 1 to key 4
};

// The four texts have no valid bytes, so nothing here but the text itself shows whether it was
// filled.
struct STATAPI_MESSAGE {
    DWORD reserved;
    char status[256];
    char recovery[256];
    BYTE reserved1[256];
    char picture[256];
};

} // extern "C"

// Checks an offset at compile time and shows the field's name when it fails. Size checks alone
// would miss two fields of equal size changing places; the offsets catch that where they are
// pinned, and the macro is dropped again below so that it does not reach the including files.
#define ORVIA_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #field)

static_assert(sizeof(STATAPI_FLAGNUM) == 8);
static_assert(sizeof(STATAPI_INFO) == 528);
ORVIA_AT(STATAPI_INFO, location, 262);
ORVIA_AT(STATAPI_INFO, mac, 519);
static_assert(sizeof(STATAPI_OPTION) == 268);
ORVIA_AT(STATAPI_OPTION, value, 6);
ORVIA_AT(STATAPI_OPTION, length, 264);
// 783 bytes are used; the last one is tail padding that no field names.
static_assert(sizeof(STATAPI_LANG) == 784);
ORVIA_AT(STATAPI_LANG, languageValid, 12);
ORVIA_AT(STATAPI_LANG, countryValid, 269);
ORVIA_AT(STATAPI_LANG, converted, 527);
static_assert(sizeof(STATAPI_INTERPRETER) == 784);
ORVIA_AT(STATAPI_INTERPRETER, name, 13);
ORVIA_AT(STATAPI_INTERPRETER, level, 270);
ORVIA_AT(STATAPI_INTERPRETER, version, 527);
static_assert(sizeof(STATAPI_FININFO) == 564);
ORVIA_AT(STATAPI_FININFO, statusValid, 261);
ORVIA_AT(STATAPI_FININFO, status, 264);
ORVIA_AT(STATAPI_FININFO, statusText, 268);
ORVIA_AT(STATAPI_FININFO, staple, 524);
ORVIA_AT(STATAPI_FININFO, stitch, 556);
static_assert(sizeof(STATAPI_MARKER) == 844);
ORVIA_AT(STATAPI_MARKER, processColors, 268);
ORVIA_AT(STATAPI_MARKER, spotColors, 276);
ORVIA_AT(STATAPI_MARKER, colorKnown, 284);
ORVIA_AT(STATAPI_MARKER, lifeCountValid, 286);
ORVIA_AT(STATAPI_MARKER, lifeCount, 288);
ORVIA_AT(STATAPI_MARKER, powerOnCount, 292);
ORVIA_AT(STATAPI_MARKER, counterUnitText, 308);
ORVIA_AT(STATAPI_MARKER, xAddressability, 564);
ORVIA_AT(STATAPI_MARKER, addressabilityUnit, 580);
ORVIA_AT(STATAPI_MARKER, addressabilityUnitText, 588);
static_assert(sizeof(STATAPI_COUNTER) == 556);
ORVIA_AT(STATAPI_COUNTER, unitText, 268);
ORVIA_AT(STATAPI_COUNTER, level, 524);
ORVIA_AT(STATAPI_COUNTER, counterClass, 548);
static_assert(sizeof(STATAPI_COLORCALIB) == 64);
static_assert(sizeof(STATAPI_IMAGEAREA) == 68);
// 16 bytes of head and 19 counters of 8 bytes: 16 + 152 = 168.
static_assert(sizeof(STATAPI_NETINFO) == 168);
ORVIA_AT(STATAPI_NETINFO, uptimeValid, 11);
ORVIA_AT(STATAPI_NETINFO, uptime, 12);
ORVIA_AT(STATAPI_NETINFO, counters, 16);
static_assert(sizeof(STATAPI_NETWARE) == 1836);
ORVIA_AT(STATAPI_NETWARE, frame, 268);
ORVIA_AT(STATAPI_NETWARE, bin, 796);
ORVIA_AT(STATAPI_NETWARE, name, 1061);
ORVIA_AT(STATAPI_NETWARE, tree, 1318);
ORVIA_AT(STATAPI_NETWARE, context, 1575);
ORVIA_AT(STATAPI_NETWARE, pollingValid, 1831);
ORVIA_AT(STATAPI_NETWARE, polling, 1832);
static_assert(sizeof(STATAPI_APPLETALK) == 784);
ORVIA_AT(STATAPI_APPLETALK, name, 269);
ORVIA_AT(STATAPI_APPLETALK, zone, 526);
static_assert(sizeof(STATAPI_FAXCHANNEL) == 808);
ORVIA_AT(STATAPI_FAXCHANNEL, status, 268);
ORVIA_AT(STATAPI_FAXCHANNEL, sendSpeed, 532);
ORVIA_AT(STATAPI_FAXCHANNEL, receiveSpeed, 540);
ORVIA_AT(STATAPI_FAXCHANNEL, number, 549);
static_assert(sizeof(STATAPI_FAXBIT) == 272);
ORVIA_AT(STATAPI_FAXBIT, bit, 268);
static_assert(sizeof(STATAPI_FAXCOMP) == 280);
ORVIA_AT(STATAPI_FAXCOMP, valid, 12);
ORVIA_AT(STATAPI_FAXCOMP, text, 20);
ORVIA_AT(STATAPI_FAXCOMP, bit, 276);
static_assert(sizeof(STATAPI_TONER) == 1092);
ORVIA_AT(STATAPI_TONER, unit, 36);
ORVIA_AT(STATAPI_TONER, colorValid, 300);
ORVIA_AT(STATAPI_TONER, color, 304);
ORVIA_AT(STATAPI_TONER, reservedFlag, 316);
ORVIA_AT(STATAPI_TONER, nameValid, 573);
ORVIA_AT(STATAPI_TONER, percentValid, 830);
ORVIA_AT(STATAPI_TONER, percent, 832);
ORVIA_AT(STATAPI_TONER, remainText, 836);
static_assert(sizeof(STATAPI_SUPPLIES) == 812);
ORVIA_AT(STATAPI_SUPPLIES, maximumValid, 269);
ORVIA_AT(STATAPI_SUPPLIES, maximum, 272);
ORVIA_AT(STATAPI_SUPPLIES, level, 276);
ORVIA_AT(STATAPI_SUPPLIES, percent, 548);
ORVIA_AT(STATAPI_SUPPLIES, remainText, 556);
static_assert(sizeof(STATAPI_TONERCAP) == 556);
ORVIA_AT(STATAPI_TONERCAP, type, 16);
ORVIA_AT(STATAPI_TONERCAP, name, 25);
ORVIA_AT(STATAPI_TONERCAP, optionValid, 281);
ORVIA_AT(STATAPI_TONERCAP, option, 284);
ORVIA_AT(STATAPI_TONERCAP, capacityValid, 296);
ORVIA_AT(STATAPI_TONERCAP, capacityText, 297);
// The trailing 260 reserved bytes count towards the size: mappedErrorType ends at 400, and 400 +
// 260 = 660.
static_assert(sizeof(STATAPI_CURRENTJOB) == 660);
ORVIA_AT(STATAPI_CURRENTJOB, tag112Valid, 36);
ORVIA_AT(STATAPI_CURRENTJOB, tag114Valid, 165);
ORVIA_AT(STATAPI_CURRENTJOB, tag114Length, 232);
ORVIA_AT(STATAPI_CURRENTJOB, tag113Valid, 236);
ORVIA_AT(STATAPI_CURRENTJOB, tag510Valid, 365);
ORVIA_AT(STATAPI_CURRENTJOB, tag510, 368);
ORVIA_AT(STATAPI_CURRENTJOB, unfilledValid, 372);
ORVIA_AT(STATAPI_CURRENTJOB, mappedErrorType, 392);
static_assert(sizeof(STATAPI_LOGINFO) == 924);
ORVIA_AT(STATAPI_LOGINFO, tag112Valid, 28);
ORVIA_AT(STATAPI_LOGINFO, tag114Valid, 157);
ORVIA_AT(STATAPI_LOGINFO, tag114Length, 224);
ORVIA_AT(STATAPI_LOGINFO, tag113Valid, 228);
ORVIA_AT(STATAPI_LOGINFO, tag510Valid, 357);
ORVIA_AT(STATAPI_LOGINFO, tag510, 360);
ORVIA_AT(STATAPI_LOGINFO, reservedFlag, 364);
ORVIA_AT(STATAPI_LOGINFO, tag192, 384);
ORVIA_AT(STATAPI_LOGINFO, data122, 408);
ORVIA_AT(STATAPI_LOGINFO, bytes122, 416);
ORVIA_AT(STATAPI_LOGINFO, data123, 448);
ORVIA_AT(STATAPI_LOGINFO, bytes123, 456);
ORVIA_AT(STATAPI_LOGINFO, tag144, 488);
ORVIA_AT(STATAPI_LOGINFO, tag183, 512);
ORVIA_AT(STATAPI_LOGINFO, tag187Valid, 520);
ORVIA_AT(STATAPI_LOGINFO, tag191Valid, 649);
ORVIA_AT(STATAPI_LOGINFO, tag191, 652);
ORVIA_AT(STATAPI_LOGINFO, notifyType, 656);
ORVIA_AT(STATAPI_LOGINFO, messageValid, 664);
ORVIA_AT(STATAPI_LOGINFO, message, 665);
// 1624 is 203 * 8, so the doubles stay aligned in an array of trays with no tail padding.
static_assert(sizeof(STATAPI_TRAY) == 1624);
ORVIA_AT(STATAPI_TRAY, widthValid, 261);
ORVIA_AT(STATAPI_TRAY, width, 264);
ORVIA_AT(STATAPI_TRAY, lengthValid, 272);
ORVIA_AT(STATAPI_TRAY, length, 280);
ORVIA_AT(STATAPI_TRAY, sizeUnit, 288);
ORVIA_AT(STATAPI_TRAY, sizeCode, 552);
ORVIA_AT(STATAPI_TRAY, paper, 561);
ORVIA_AT(STATAPI_TRAY, mediaCodeValid, 817);
ORVIA_AT(STATAPI_TRAY, mediaCode, 820);
ORVIA_AT(STATAPI_TRAY, mediaNameValid, 824);
ORVIA_AT(STATAPI_TRAY, mediaName, 825);
ORVIA_AT(STATAPI_TRAY, maximumValid, 1081);
ORVIA_AT(STATAPI_TRAY, maximum, 1084);
ORVIA_AT(STATAPI_TRAY, level, 1088);
ORVIA_AT(STATAPI_TRAY, capacityUnit, 1096);
ORVIA_AT(STATAPI_TRAY, sizeUnitText, 1104);
ORVIA_AT(STATAPI_TRAY, percent, 1360);
ORVIA_AT(STATAPI_TRAY, remainText, 1368);
static_assert(sizeof(STATAPI_TCP) == 556);
ORVIA_AT(STATAPI_TCP, dhcp, 268);
ORVIA_AT(STATAPI_TCP, ip, 532);
ORVIA_AT(STATAPI_TCP, gateway, 548);
static_assert(sizeof(STATAPI_TCPIPV6) == 1604);
ORVIA_AT(STATAPI_TCPIPV6, enableCaption, 268);
ORVIA_AT(STATAPI_TCPIPV6, autoConf, 524);
ORVIA_AT(STATAPI_TCPIPV6, autoConfCaption, 788);
ORVIA_AT(STATAPI_TCPIPV6, addressValid, 1044);
ORVIA_AT(STATAPI_TCPIPV6, address, 1048);
ORVIA_AT(STATAPI_TCPIPV6, addressShow, 1064);
ORVIA_AT(STATAPI_TCPIPV6, routerValid, 1324);
ORVIA_AT(STATAPI_TCPIPV6, routerShow, 1344);
ORVIA_AT(STATAPI_TCPIPV6, routerCaption, 1348);
static_assert(sizeof(STATAPI_TCPOPT) == 2604);
ORVIA_AT(STATAPI_TCPOPT, hostValid, 524);
ORVIA_AT(STATAPI_TCPOPT, host, 781);
ORVIA_AT(STATAPI_TCPOPT, domainValid, 1037);
ORVIA_AT(STATAPI_TCPOPT, domainCaption, 1294);
ORVIA_AT(STATAPI_TCPOPT, dns1Valid, 1550);
ORVIA_AT(STATAPI_TCPOPT, dns1, 1552);
ORVIA_AT(STATAPI_TCPOPT, dns1Caption, 1556);
ORVIA_AT(STATAPI_TCPOPT, dns2, 1812);
ORVIA_AT(STATAPI_TCPOPT, wins1, 2076);
ORVIA_AT(STATAPI_TCPOPT, wins2Caption, 2348);
static_assert(sizeof(STATAPI_SMB) == 1304);
ORVIA_AT(STATAPI_SMB, overTcp, 268);
ORVIA_AT(STATAPI_SMB, computerValid, 532);
ORVIA_AT(STATAPI_SMB, workgroup, 790);
ORVIA_AT(STATAPI_SMB, comment, 1047);
static_assert(sizeof(STATAPI_RENDEZVOUS) == 532);
ORVIA_AT(STATAPI_RENDEZVOUS, name, 269);
ORVIA_AT(STATAPI_RENDEZVOUS, autoIpValid, 525);
ORVIA_AT(STATAPI_RENDEZVOUS, autoIp, 528);
static_assert(sizeof(STATAPI_SCNODH) == 2672);
ORVIA_AT(STATAPI_SCNODH, sizeUnit, 268);
ORVIA_AT(STATAPI_SCNODH, widthValid, 532);
ORVIA_AT(STATAPI_SCNODH, width, 536);
ORVIA_AT(STATAPI_SCNODH, lengthValid, 544);
ORVIA_AT(STATAPI_SCNODH, length, 552);
ORVIA_AT(STATAPI_SCNODH, sizeText, 561);
ORVIA_AT(STATAPI_SCNODH, maximumValid, 817);
ORVIA_AT(STATAPI_SCNODH, maximum, 820);
ORVIA_AT(STATAPI_SCNODH, level, 824);
ORVIA_AT(STATAPI_SCNODH, levelText, 832);
ORVIA_AT(STATAPI_SCNODH, unit, 1088);
ORVIA_AT(STATAPI_SCNODH, speedUnit, 1352);
ORVIA_AT(STATAPI_SCNODH, speed, 1616);
ORVIA_AT(STATAPI_SCNODH, duplex, 1880);
ORVIA_AT(STATAPI_SCNODH, order, 2144);
ORVIA_AT(STATAPI_SCNODH, statusText, 2416);
static_assert(sizeof(STATAPI_SCNSENSOR) == 300);
ORVIA_AT(STATAPI_SCNSENSOR, resolutionUnit, 36);
ORVIA_AT(STATAPI_SCNSENSOR, unitText, 44);
static_assert(sizeof(STATAPI_VERSION) == 784);
ORVIA_AT(STATAPI_VERSION, versionValid, 268);
ORVIA_AT(STATAPI_VERSION, numberValid, 525);
ORVIA_AT(STATAPI_VERSION, number, 526);
static_assert(sizeof(STATAPI_SRVINFO) == 776);
ORVIA_AT(STATAPI_SRVINFO, emailValid, 261);
ORVIA_AT(STATAPI_SRVINFO, urlValid, 518);
static_assert(sizeof(STATAPI_TWOVALUES) == 276);
ORVIA_AT(STATAPI_TWOVALUES, text, 20);
static_assert(sizeof(STATAPI_MESSAGE) == 1028);
ORVIA_AT(STATAPI_MESSAGE, recovery, 260);
ORVIA_AT(STATAPI_MESSAGE, picture, 772);
// Records that carry addresses keep the field order at the platform's pointer width.
ORVIA_AT(STATAPI_PARSEREQUEST, record, 8);
// Holds only with 8-byte pointers; with 4-byte ones alerts would fall on 4 and the build would
// stop here.
ORVIA_AT(STATAPI_MSGREQUEST, alerts, 8);
ORVIA_AT(STATAPI_MSGREQUEST, keys, 16);
// Each key takes 16 bytes, so the four keys of a request run from 16 to 80.
static_assert(sizeof(STATAPI_MSGKEY) == 16 && offsetof(STATAPI_MSGKEY, values) == 8);

#undef ORVIA_AT
