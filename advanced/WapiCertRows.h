#pragma once
// What the certificate page and the AS-certificate dialog share: the rows
// they show of the WAPI certificate table, the serial number's text, the
// ".cer" picker and the path buffers QnCertMgr.dll takes.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "sdk/QnCertMgr.h"

#include <functional>
#include <string>
#include <vector>

struct WapiCertRow {
    std::string serial;
    std::string issuer;
    std::string subject;
    std::string validFrom;
    std::string validTo;
};

// Each serial byte as two upper-case hexadecimal digits, without the last
// byte when it is zero; the length is bounded by the 32 bytes a serial has.
std::string WapiSerialText(const UCHAR *serial, ULONG length);
WapiCertRow UserCertRow(const WAPI_CERT_ENTRY &entry);
WapiCertRow ASCertRow(const WAPI_AS_CERT &cert);
// The entries the table holds, bounded by its room.
ULONG UserCertCount(const WAPI_CERT_TABLE &table);
ULONG ASCertCount(const WAPI_CERT_ENTRY &entry);

// Report list of the four columns: serial number, issuer, subject, validity.
TListView *NewCertList(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int height);
void FillCertList(TListView *list, const std::vector<WapiCertRow> &rows);

// Sets up a ".cer" picker.
void SetUpCertDialog(TOpenDialog *dialog);
// Asks for a ".cer" file; the chosen path, or empty when cancelled (logged).
std::string BrowseCertFile(TOpenDialog *dialog);

// The zero-terminated path buffer the library reads; false when the path
// does not fit (it is never cut: a cut path names another file).
bool CertPathBuffer(const std::string &path, char (&buffer)[QNCERT_PATH_SIZE]);

// Runs one install call of the certificate library and logs a refusal with
// the file and the reason the library left with the file layer: its answer
// is a code only, and the box shows only the code's text.
int InstallCert(const char *who, const std::function<int()> &call);
