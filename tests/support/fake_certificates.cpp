/*
 * Stands in for certificates and the machine store, with behaviour set by scripts and hooks. A
 * call is logged first and then passed to its hook, so the log also shows attempts that fail.
 * Store handles hold no entries of their own: they work on the shared FakeTrustedPeople, so a
 * change through one handle is seen by the next. The log and the store are held by reference and
 * must outlive the handles and certificates made from them.
 */
#include "support/fake_certificates.h"

#include <algorithm>
#include <utility>

#include "identity/package_identity.h"

namespace orvel::test_support {
namespace {

std::vector<std::uint8_t> ExpectedThumbprintBytes() {
  std::vector<std::uint8_t> bytes;
  // Each pair of hexadecimal digits becomes one byte, so "1F" gives 31.
  for (std::size_t i = 0; i < kExpectedCertificateThumbprint.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(
        std::stoi(std::string(kExpectedCertificateThumbprint.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

class FakeStoreHandle final : public CertificateStore {
 public:
  FakeStoreHandle(FakeTrustedPeople& store, EventLog& log) : store_(store), log_(log) {}
  ~FakeStoreHandle() override { log_.Add("store closed"); }

  std::vector<std::unique_ptr<Certificate>> Snapshot() override {
    log_.Add("store snapshot");
    // The hook runs before the entries are copied, so a test can change the store at this moment
    // and have the snapshot show it.
    if (store_.on_snapshot) store_.on_snapshot();
    std::vector<std::unique_ptr<Certificate>> copies;
    for (const auto& entry : store_.entries) {
      // These copies get no log, so releasing them adds no "certificate released" event.
      copies.push_back(std::make_unique<FakeCertificate>(entry));
    }
    return copies;
  }

  void Add(const Certificate& certificate) override {
    log_.Add("certificate added");
    if (store_.on_add) store_.on_add();
    if (!store_.add_takes_effect) return;
    // The entry is rebuilt through the Certificate interface, so any implementation can be added.
    // A replaced entry moves to the end of the list.
    const auto thumbprint = certificate.Sha1Thumbprint();
    std::erase_if(store_.entries,
                  [&](const auto& entry) { return entry.thumbprint == thumbprint; });
    store_.entries.push_back(CertificateScript{
        thumbprint, certificate.Subject(), certificate.HasPrivateKey(), certificate.NotBefore(),
        certificate.NotAfter(), certificate.Extensions(), certificate.Encoding()});
  }

  void Remove(const Certificate& certificate) override {
    log_.Add("certificate removed");
    if (store_.on_remove) store_.on_remove();
    if (!store_.remove_takes_effect) return;
    // Removal goes by encoding, not by thumbprint as in Add. With two entries of the same encoding
    // one call takes Count from 2 to 1, and with none it does nothing.
    const auto encoding = certificate.Encoding();
    const auto found = std::ranges::find_if(
        store_.entries, [&](const auto& entry) { return entry.encoding == encoding; });
    if (found != store_.entries.end()) store_.entries.erase(found);
  }

 private:
  FakeTrustedPeople& store_;
  EventLog& log_;
};

}  // namespace

CertificateExtension CodeSigningUsage() {
  return CertificateExtension{
      "2.5.29.37", false, {0x30, 0x0A, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03}};
}

CertificateScript PinnedCertificateScript(std::chrono::system_clock::time_point now) {
  return CertificateScript{
      ExpectedThumbprintBytes(),     std::string(kPublisher),      false,
      now - std::chrono::hours{24},  now + std::chrono::hours{24}, {CodeSigningUsage()},
      {0x30, 0x03, 0x02, 0x01, 0x07}};
}

FakeCertificate::FakeCertificate(CertificateScript script, EventLog* log,
                                 std::function<void()> on_release)
    : script_(std::move(script)), log_(log), on_release_(std::move(on_release)) {}

FakeCertificate::~FakeCertificate() {
  // The event is logged before the callback, which can therefore already find it in the log. The
  // callback runs inside a destructor and must not throw.
  if (log_ != nullptr) log_->Add("certificate released");
  if (on_release_) on_release_();
}

// The access is not looked at: a handle opened read-only still carries out Add and Remove. Only
// the log entry of OpenMachineTrustedPeople tells the two apart.
std::unique_ptr<CertificateStore> FakeTrustedPeople::Open(StoreAccess) {
  return std::make_unique<FakeStoreHandle>(*this, log_);
}

int FakeTrustedPeople::Count(const std::vector<std::uint8_t>& encoding) const {
  return static_cast<int>(std::ranges::count_if(
      entries, [&](const auto& entry) { return entry.encoding == encoding; }));
}

void FakeCertificates::ScriptDecode(CertificateScript script, std::function<void()> on_release) {
  // The script is kept by value and copied into each certificate, and the bytes passed to Decode
  // do not influence the result. The hook captures this object, which must stay where it is while
  // the hook is in use.
  decode = [this, script = std::move(script),
            on_release = std::move(on_release)](std::span<const std::uint8_t>) {
    return std::make_unique<FakeCertificate>(script, &log_, on_release);
  };
}

void FakeCertificates::ScriptStore(FakeTrustedPeople& store) {
  open_store = [&store](StoreAccess access) { return store.Open(access); };
}

std::unique_ptr<Certificate> FakeCertificates::Decode(std::span<const std::uint8_t> bytes) {
  log_.Add("certificate decoded");
  // Stored before the hook is checked, so a test can see what was passed even when decoding fails.
  last_decoded = bytes;
  if (!decode) throw CryptographicFailure("no certificate scripted");
  return decode(bytes);
}

std::unique_ptr<CertificateStore> FakeCertificates::OpenMachineTrustedPeople(StoreAccess access) {
  log_.Add(access == StoreAccess::kReadOnly ? "store opened read-only" : "store opened read-write");
  if (!open_store) throw CryptographicFailure("no store scripted");
  return open_store(access);
}

}  // namespace orvel::test_support
