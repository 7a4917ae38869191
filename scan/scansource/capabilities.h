// The capability set: 25 capabilities, each owning one container. A capability answers only
// the messages its row of the table names (others: TWCC_CAPUNSUPPORTED); a few add rules that
// reach into the rest of the source through CapabilityHost.
#pragma once

#include "scan/scansource/containers.h"

#include <map>
#include <memory>

namespace orvia::scan {

class CTwainCap;

class CapabilityHost : public virtual ConditionSink {
public:
    virtual BOOL GetFeederFlag() = 0;
    virtual void SetApplicationPixelType(TW_UINT16 pixelType) = 0;
    virtual void SetIndicators(int indicators) = 0;
    virtual CTwainCap* GetCapability(TW_UINT16 id) = 0;
    // The frame of the current image layout (numbers stay).
    virtual void SetLayoutFrame(const TW_FRAME& frame) = 0;
    // FALSE without device margins; else the margins in inches.
    virtual BOOL GetDeviceMargins(float& left, float& top, float& right, float& bottom) = 0;
};

// Which capability messages a capability answers.
enum CapAnswers : unsigned {
    kAnswerGet = 1,
    kAnswerGetCurrent = 2,
    kAnswerGetDefault = 4,
    kAnswerSet = 8,
    kAnswerReset = 16,
    kAnswerAll = 31,
};

class CTwainCap {
public:
    CTwainCap(CapabilityHost& host, std::unique_ptr<CTwainContainer> container, unsigned answers)
        : m_host(host), m_container(std::move(container)), m_answers(answers) {}
    virtual ~CTwainCap() = default;

    virtual TW_UINT16 Get(TW_CAPABILITY& cap);
    virtual TW_UINT16 GetCurrent(TW_CAPABILITY& cap);
    virtual TW_UINT16 GetDefault(TW_CAPABILITY& cap);
    virtual TW_UINT16 Set(TW_CAPABILITY& cap);
    virtual TW_UINT16 Reset(TW_CAPABILITY& cap);

    CTwainValue GetCurrentValue() { return m_container->GetCurrentValue(); }
    BOOL SetCurrentValue(const CTwainValue& v) { return m_container->SetCurrentValue(v); }
    BOOL SetCurrentAndDefault(const CTwainValue& v) { return m_container->SetCurrentAndDefault(v); }
    void ReplaceWithOneValue(TW_UINT16 itemType, TW_UINT32 value);
    void ReplaceContainer(std::unique_ptr<CTwainContainer> container) {
        m_container = std::move(container);
    }
    CTwainContainer& Container() { return *m_container; }

protected:
    TW_UINT16 Unsupported() { return m_host.SetConditionCode(TWCC_CAPUNSUPPORTED); }
    bool Answers(unsigned what) const { return (m_answers & what) != 0; }

    CapabilityHost& m_host;
    std::unique_ptr<CTwainContainer> m_container;
    unsigned m_answers;
};

// Builds the 25 capabilities in their order of creation, keyed by identifier.
std::map<TW_UINT16, std::unique_ptr<CTwainCap>> BuildCapabilitySet(CapabilityHost& host);

// The paper of a TWSS_ value in inches; FALSE for another value.
BOOL PaperSizeOf(TW_UINT16 supportedSize, float& width, float& height);

} // namespace orvia::scan
