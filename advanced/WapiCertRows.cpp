/*
 * Turns WAPI certificate records into text rows for a list view and helps to choose and install
 * certificate files. UserCertRow and ASCertRow share RowOf, and FillCertList shows such rows in a
 * list made by NewCertList. For an install, BrowseCertFile yields a path, CertPathBuffer copies a
 * path into a fixed array, and InstallCert runs the caller's function and logs the reason for a
 * refusal.
 */
#include "advanced/WapiCertRows.h"

#include "core/DebugLog.h"
#include "core/Text.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Files.h"
#include "ui/BaseForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr ULONG kMaxSerial = 32;

template <class T>
WapiCertRow RowOf(const T &c)
{
    WapiCertRow row;
    row.serial = WapiSerialText(c.Serial, c.SerialLength);
    row.issuer = std::string(qn::FieldText(c.Issuer));
    row.subject = std::string(qn::FieldText(c.Subject));
    row.validFrom = std::string(qn::FieldText(c.ValidFrom));
    row.validTo = std::string(qn::FieldText(c.ValidTo));
    return row;
}

} // namespace

std::string WapiSerialText(const UCHAR *serial, ULONG length)
{
    // Reads at most 32 bytes whatever the length says, then drops one trailing zero byte: 01 A0 00
    // gives "01A0", and 01 00 00 gives "0100".
    ULONG n = std::min(length, kMaxSerial);
    if (n > 0 && serial[n - 1] == 0)
        --n;
    std::string text;
    for (ULONG i = 0; i < n; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", serial[i]);
        text += hex;
    }
    return text;
}

WapiCertRow UserCertRow(const WAPI_CERT_ENTRY &entry)
{
    return RowOf(entry);
}

WapiCertRow ASCertRow(const WAPI_AS_CERT &cert)
{
    return RowOf(cert);
}

ULONG UserCertCount(const WAPI_CERT_TABLE &table)
{
    // Caps the stored count, so a loop over the result stays within WAPI_CERT_MAX_USER entries
    // even when Count is larger.
    return std::min(table.Count, WAPI_CERT_MAX_USER);
}

ULONG ASCertCount(const WAPI_CERT_ENTRY &entry)
{
    return std::min(entry.ASCount, WAPI_CERT_MAX_AS);
}

TListView *NewCertList(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int height)
{
    auto *list = new TListView(owner);
    list->Name = name;
    list->Parent = parent;
    list->SetBounds(left, top, 300, height);
    list->ViewStyle = vsReport;
    list->ReadOnly = true;
    list->RowSelect = true;
    list->GridLines = true;
    list->ShowColumnHeaders = false;
    // Four columns, for the caption and the three subitems FillCertList sets; their 288 pixels fit
    // the list's 300.
    for (int width : {70, 70, 78, 70})
        list->Columns->Add()->Width = width;
    return list;
}

void FillCertList(TListView *list, const std::vector<WapiCertRow> &rows)
{
    list->Items->BeginUpdate();
    list->Items->Clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        TListItem *item = list->Items->Add();
        item->Caption = rows[i].serial;
        item->SubItems->Add(rows[i].issuer);
        item->SubItems->Add(rows[i].subject);
        item->SubItems->Add(rows[i].validTo);
        // The entry's index, one up so that no row carries null.
        item->Data = reinterpret_cast<void *>(i + 1);
    }
    list->Items->EndUpdate();
}

void SetUpCertDialog(TOpenDialog *dialog)
{
    dialog->DefaultExt = "cer";
    // Certificates come as .cer, .crt, .pem or .der files (the shipped ones are .pem).
    dialog->Filter = "Certificate files (*.cer;*.crt;*.pem;*.der)|*.cer;*.crt;*.pem;*.der|All files (*)|*";
}

std::string BrowseCertFile(TOpenDialog *dialog)
{
    // Set on each call, so the file chosen last time is not offered again; a cancelled dialog
    // returns an empty string.
    dialog->FileName = "*.cer";
    if (!dialog->Execute()) {
        DebugLog(3, "[QnUI] GetOpenFileName() return FALSE, GetLastError() return %d\n",
                 static_cast<int>(GetLastError()));
        return {};
    }
    return dialog->FileName;
}

bool CertPathBuffer(const std::string &path, char (&buffer)[QNCERT_PATH_SIZE])
{
    std::memset(buffer, 0, sizeof buffer);
    // A path of exactly the buffer's size is refused too, because the last byte must stay zero to
    // end the string; memcpy adds no terminator. After a refusal the buffer is all zeros.
    if (path.size() >= sizeof buffer)
        return false;
    std::memcpy(buffer, path.data(), path.size());
    return true;
}

int InstallCert(const char *who, const std::function<int()> &call)
{
    // Cleared first so that a reason found afterwards belongs to this call. The result is passed
    // on unchanged, and a failure without a reason is not logged here.
    QnClearLastFileError();
    const int result = call();
    if (result == 0)
        return result;
    const QnFileError e = QnLastFileError();
    if (e.reason.empty())
        return result;
    DebugLog(1, "[QnUI] %s: the certificate %s was refused (%d): %s\n", who, QnOneLine(e.path).c_str(), result,
             QnOneLine(e.reason).c_str());
    return result;
}
