#pragma once
// What the add-credential and add-profile pages do alike with their two
// record types: add the page's record as the table's last row, or write the
// modified one back in its row.
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "hotspot/HotSpotRecords.h"
#include "ui/MessageHelpers.h"

namespace hs20ui {

// The log lines of one kind of entry, each followed by "success" or "fail".
struct EntryLog {
    const char *add;
    const char *setWeight;
    const char *modify;
};

// An entry that lacks what its type needs is refused with the reason, the
// focus on the field to fill; nothing goes to the library and the page
// keeps what was typed. True when refused.
inline bool Refuse(const EntryGap &gap)
{
    if (gap.reason.empty())
        return false;
    ShowMessageAbout(gap.field, gap.reason);
    return true;
}

// Adds the record of the page's fields, weighted below the rows already
// there, and sends the table's weights; a full table adds nothing and keeps
// the page.
template <class Page, class Add>
void AddEntry(const Page &page, UCHAR entryType, Add add, const EntryLog &log)
{
    if (!FormHotSpot)
        return;
    TFrameHotSpotMain *table = FormHotSpot->FrameHotSpotMain;
    const int rows = table->RowCount();
    if (rows >= TFrameHotSpotMain::MAX_HS20_TABLE) {
        DebugLog(3, "[QnUI] --> >MAX_HS20_TABLE  Count: %d", rows);
        return;
    }
    if (Refuse(page.Missing()))
        return;
    auto record = page.BuildRecord();
    record.Weight = static_cast<UCHAR>(100 - 10 * rows);
    if (QnCall(add, record) == 1) {
        DebugLog(3, "%ssuccess\n", log.add);
        table->AddTableRow(hs20::FieldString(record.Name), entryType, record.Weight, false);
        const bool sent = QnCall(QNWLAPI.HS20_Set_Weight, table->m_WeightTable) == 1;
        DebugLog(3, "%s%s\n", log.setWeight, sent ? "success" : "fail");
        table->EntriesChanged();
    } else {
        DebugLog(3, "%sfail\n", log.add);
    }
    FormHotSpot->ReturnToTable(false);
}

// Writes the record of the page's fields over the entry of the row being
// modified, keeping the row's place, weight and preference.
template <class Page, class Modify>
void SubmitEntry(const Page &page, Modify modify, const EntryLog &log)
{
    if (!FormHotSpot)
        return;
    TFrameHotSpotMain *table = FormHotSpot->FrameHotSpotMain;
    const int r = table->m_nModifyRow;
    if (r >= 0 && r < table->RowCount()) {
        if (Refuse(page.Missing()))
            return;
        auto record = page.BuildRecord();
        record.Prefer = r == table->m_nPreferIndex ? 1 : 0;
        record.Weight = static_cast<UCHAR>(100 - 10 * r);
        if (QnCall(modify, record, ULONG(table->m_WeightTable.Entry[r].ucIndex)) == 1) {
            table->SetRowName(r, hs20::FieldString(record.Name));
            DebugLog(3, "%ssuccess\n", log.modify);
            table->EntriesChanged();
        } else {
            DebugLog(3, "%sfail\n", log.modify);
        }
    }
    FormHotSpot->ReturnToTable(true);
}

// Add while adding; Submit and Cancel while modifying.
inline void ShowEntryButtons(TButton *add, TButton *submit, TButton *cancel, bool modifying)
{
    add->Visible = !modifying;
    submit->Visible = modifying;
    cancel->Visible = modifying;
}

inline void CancelEntryModify()
{
    if (FormHotSpot)
        FormHotSpot->CancelModify();
}

} // namespace hs20ui
