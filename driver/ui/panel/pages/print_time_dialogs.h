// The questions asked when a job starts: the department ID the device's department counter
// needs ("Input Dept. ID") and the job and user names of the job information ("Input Job
// Information"). Both fill the caller's record only when the user closes with OK.
#pragma once

#include "driver/include/job_records.h"
#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

namespace orvia::panel {

// The department rules of the model (item 63): the flags (bit 4 ask at all, bit 7 clear the
// stored ID first, bit 1 an empty ID needs no question) and the input rules of the ID edit.
struct DeptCodeRules {
    std::uint32_t flags = 0;
    std::uint32_t inputType = 0x1001;
    std::uint32_t maxLength = 8;
    char allowed[32] = {};
};
DeptCodeRules ReadDeptCodeRules(const SpecBinding* binding);

class CDeptCodeDlg : public CLocalDlg {
public:
    CDeptCodeDlg(HINSTANCE resources, const DeptCodeRules& rules, const char* id);
    const char* Id() const { return m_id; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DeptCodeRules m_rules;
    LimitEditState m_limit;
    char m_id[32] = {};
    CRuleLimitEdit m_edit;
};

class CJobInfoDlg : public CLocalDlg {
public:
    CJobInfoDlg(HINSTANCE resources, JOBINFORECORD* record);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    JOBINFORECORD* m_record;
    CMultiByteLimitEdit m_user, m_job;
};

// Always 1; a dialog appears only when the record asks for it and the model and the resource
// module have what it needs. The printer's modules are loaded from its driver folder.
int InputDeptCodeInfo(HANDLE printer, const void* dataFile, DEPTCODERECORD* record);
int InputUserJobInformation(HANDLE printer, const void* dataFile, JOBINFORECORD* record);
// The same with the model and the resource module given.
int AskDeptCode(const SpecBinding* binding, HINSTANCE resources, DEPTCODERECORD* record);
int AskJobInformation(HINSTANCE resources, JOBINFORECORD* record);

} // namespace orvia::panel
