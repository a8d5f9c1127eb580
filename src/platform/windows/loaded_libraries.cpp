#include "platform/windows/loaded_libraries.h"

#include "platform/windows/system_function.h"

namespace orvel::windows {

#define ORVEL_LOAD(library, name) .name = RequireSystemFunction<decltype(&::name)>(library, #name)

const WinHttpFunctions& WinHttp() {
  static const WinHttpFunctions functions = [] {
    // WinHTTP loads crypt32 itself to check a server's certificate. Loaded first from System32,
    // that is the crypt32 it then finds, also where it would search the program's folder for
    // it (Wine's WinHTTP does).
    Crypt32();
    return WinHttpFunctions{
        ORVEL_LOAD(L"winhttp.dll", WinHttpAddRequestHeaders),
        ORVEL_LOAD(L"winhttp.dll", WinHttpCloseHandle),
        ORVEL_LOAD(L"winhttp.dll", WinHttpConnect),
        ORVEL_LOAD(L"winhttp.dll", WinHttpOpen),
        ORVEL_LOAD(L"winhttp.dll", WinHttpOpenRequest),
        ORVEL_LOAD(L"winhttp.dll", WinHttpQueryHeaders),
        ORVEL_LOAD(L"winhttp.dll", WinHttpReadData),
        ORVEL_LOAD(L"winhttp.dll", WinHttpReceiveResponse),
        ORVEL_LOAD(L"winhttp.dll", WinHttpSendRequest),
        ORVEL_LOAD(L"winhttp.dll", WinHttpSetOption),
        ORVEL_LOAD(L"winhttp.dll", WinHttpSetTimeouts),
    };
  }();
  return functions;
}

const Crypt32Functions& Crypt32() {
  static const Crypt32Functions functions{
      ORVEL_LOAD(L"crypt32.dll", CertAddCertificateContextToStore),
      ORVEL_LOAD(L"crypt32.dll", CertCloseStore),
      ORVEL_LOAD(L"crypt32.dll", CertControlStore),
      ORVEL_LOAD(L"crypt32.dll", CertCreateCertificateContext),
      ORVEL_LOAD(L"crypt32.dll", CertDeleteCertificateFromStore),
      ORVEL_LOAD(L"crypt32.dll", CertDuplicateCertificateContext),
      ORVEL_LOAD(L"crypt32.dll", CertEnumCertificatesInStore),
      ORVEL_LOAD(L"crypt32.dll", CertFindCertificateInStore),
      ORVEL_LOAD(L"crypt32.dll", CertFreeCertificateContext),
      ORVEL_LOAD(L"crypt32.dll", CertGetCertificateContextProperty),
      ORVEL_LOAD(L"crypt32.dll", CertNameToStrW),
      ORVEL_LOAD(L"crypt32.dll", CertOpenStore),
  };
  return functions;
}

#undef ORVEL_LOAD

}  // namespace orvel::windows
