#pragma once
// The 802.1X and certificate settings the profile editor edits; the site
// survey keeps a copy of them for the connection it builds.
#include "platform/win32/Types.h"
#include "sdk/WlanTypes.h"

#include <string>
#include <vector>

struct _WPA_INFO {
    int nEAPMethod = 0;
    int nTunnel = 26;
    int nProvisioningTunnel = 26;
    int nTTLSTunnel = 26;
    int nSessionResumption = 0;
    std::string strIdentity;
    std::string strPassword;
    std::string strIdentity2;
    std::string strPassword2;
    std::string strDomainName;
    int nPasswordMode = 1;
    int bClientCert = 0;
    int bServerCert = 0;
    int bPAC = 0;
    int bProvision = 1;
    std::string strPACFilePath;
    int bIntermediateCert = 0;
    std::string strServerName;
    int nServerNameRule = 0;
    QT_BLOB_KEY CACert{};
    QT_BLOB_KEY UserCert{};
    int bClientCertInSmartCard = 0;
    int nIDModeIndex = 0;
    // The PAC entries and their number. The entries are empty when none were
    // read or committed (no list); the count may stay when they are freed.
    int nPACCount = 0;
    std::vector<PAC_ENTRY> PACList;
    int bCacheUserInfo = 1;
};
