// The functions the program uses from system DLLs that are not KnownDLLs (WinHTTP, crypt32).
// Windows would look for such a DLL first in the program's own folder, the user's Downloads
// folder, when the program imported it; so they are loaded from System32 alone, on first use,
// and called through these tables. Each member has the name and type of its Windows function.
#pragma once

#include "platform/windows/win32.h"

namespace orvel::windows {

struct WinHttpFunctions {
  decltype(&::WinHttpAddRequestHeaders) WinHttpAddRequestHeaders;
  decltype(&::WinHttpCloseHandle) WinHttpCloseHandle;
  decltype(&::WinHttpConnect) WinHttpConnect;
  decltype(&::WinHttpOpen) WinHttpOpen;
  decltype(&::WinHttpOpenRequest) WinHttpOpenRequest;
  decltype(&::WinHttpQueryHeaders) WinHttpQueryHeaders;
  decltype(&::WinHttpReadData) WinHttpReadData;
  decltype(&::WinHttpReceiveResponse) WinHttpReceiveResponse;
  decltype(&::WinHttpSendRequest) WinHttpSendRequest;
  decltype(&::WinHttpSetOption) WinHttpSetOption;
  decltype(&::WinHttpSetTimeouts) WinHttpSetTimeouts;
};

struct Crypt32Functions {
  decltype(&::CertAddCertificateContextToStore) CertAddCertificateContextToStore;
  decltype(&::CertCloseStore) CertCloseStore;
  decltype(&::CertControlStore) CertControlStore;
  decltype(&::CertCreateCertificateContext) CertCreateCertificateContext;
  decltype(&::CertDeleteCertificateFromStore) CertDeleteCertificateFromStore;
  decltype(&::CertDuplicateCertificateContext) CertDuplicateCertificateContext;
  decltype(&::CertEnumCertificatesInStore) CertEnumCertificatesInStore;
  decltype(&::CertFindCertificateInStore) CertFindCertificateInStore;
  decltype(&::CertFreeCertificateContext) CertFreeCertificateContext;
  decltype(&::CertGetCertificateContextProperty) CertGetCertificateContextProperty;
  decltype(&::CertNameToStrW) CertNameToStrW;
  decltype(&::CertOpenStore) CertOpenStore;
};

// The tables, loaded on first use; a DLL or function that System32 lacks is a
// NotSupportedFailure.
const WinHttpFunctions& WinHttp();
const Crypt32Functions& Crypt32();

}  // namespace orvel::windows
