// Scripted certificates and store. Tests set the hooks; an unset hook fails the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/certificates.h"
#include "platform/failure.h"
#include "support/event_log.h"

namespace orvel::test_support {

// What a scripted certificate reports.
struct CertificateScript {
  std::vector<std::uint8_t> thumbprint;
  std::string subject;
  bool has_private_key = false;
  std::chrono::system_clock::time_point not_before;
  std::chrono::system_clock::time_point not_after;
  std::vector<CertificateExtension> extensions;
  std::vector<std::uint8_t> encoding;
};

// The Extended Key Usage extension that lists code signing alone.
CertificateExtension CodeSigningUsage();

// A certificate that passes the identity check at `now`: the expected thumbprint, the publisher's
// subject, code signing, valid from a day before to a day after, and a short encoding of its own.
CertificateScript PinnedCertificateScript(std::chrono::system_clock::time_point now);

// Logs "certificate released" when destroyed if it was given a log, and calls `on_release`.
class FakeCertificate final : public Certificate {
 public:
  explicit FakeCertificate(CertificateScript script, EventLog* log = nullptr,
                           std::function<void()> on_release = {});
  ~FakeCertificate() override;

  std::vector<std::uint8_t> Sha1Thumbprint() const override { return script_.thumbprint; }
  std::string Subject() const override { return script_.subject; }
  bool HasPrivateKey() const override { return script_.has_private_key; }
  std::chrono::system_clock::time_point NotBefore() const override { return script_.not_before; }
  std::chrono::system_clock::time_point NotAfter() const override { return script_.not_after; }
  std::vector<CertificateExtension> Extensions() const override { return script_.extensions; }
  std::vector<std::uint8_t> Encoding() const override { return script_.encoding; }

 private:
  CertificateScript script_;
  EventLog* log_;
  std::function<void()> on_release_;
};

// The machine's Trusted People store: entries shared by every handle opened onto them. Handles
// log "store snapshot", "certificate added", "certificate removed" and "store closed".
class FakeTrustedPeople {
 public:
  explicit FakeTrustedPeople(EventLog& log) : log_(log) {}

  std::vector<CertificateScript> entries;
  // Called before the operation of the same name; throw from it to make the call fail.
  std::function<void()> on_snapshot;
  std::function<void()> on_add;
  std::function<void()> on_remove;
  // False: the call succeeds and leaves the entries as they were.
  bool add_takes_effect = true;
  bool remove_takes_effect = true;

  // An add replaces an entry with the same thumbprint; a removal deletes the first entry with
  // the same encoding.
  std::unique_ptr<CertificateStore> Open(StoreAccess access);
  // How many entries hold this encoding.
  int Count(const std::vector<std::uint8_t>& encoding) const;

 private:
  EventLog& log_;
};

class FakeCertificates final : public Certificates {
 public:
  explicit FakeCertificates(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<Certificate>(std::span<const std::uint8_t>)> decode;
  std::function<std::unique_ptr<CertificateStore>(StoreAccess)> open_store;
  // The bytes the last Decode was given (a view of the caller's buffer).
  std::span<const std::uint8_t> last_decoded;

  // Every Decode from now on yields a certificate with this script that logs its release and
  // then calls `on_release`.
  void ScriptDecode(CertificateScript script, std::function<void()> on_release = {});
  // Every opening from now on is a handle onto these entries.
  void ScriptStore(FakeTrustedPeople& store);

  std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t> bytes) override;
  std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess access) override;

 private:
  EventLog& log_;
};

}  // namespace orvel::test_support
