#pragma once
// Common base of the engine's components (encoder, decoder, logger): an
// owner, a name used in log prefixes, the About/Version texts and the I/O
// time-outs that components pass on to what they open.
#include <string>

#include "engine/object.h"

namespace engine {

class TFFBaseComponent : public TObject {
public:
  explicit TFFBaseComponent(TFFBaseComponent* owner = nullptr);
  ~TFFBaseComponent() override = default;

  const char* ClassName() const override { return "TFFBaseComponent"; }
  // "[ClassName.Name] "
  std::string LogPrefix() const override;

  TFFBaseComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }

  std::string About;
  static const char* Version() { return "7.6"; }

  int ReadTimeout() const { return FReadTimeout; }
  int WriteTimeout() const { return FWriteTimeout; }
  virtual void SetReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }
  virtual void SetWriteTimeout(int milliseconds) { FWriteTimeout = milliseconds; }

  // Masks every floating-point exception once per process so that library
  // code never traps into the program; later calls only count.
  static void MaskFPUExceptions();
  // How many times MaskFPUExceptions was called in this process.
  static int MaskFPUExceptionsCalls();

private:
  TFFBaseComponent* FOwner;
  std::string FName;
  int FReadTimeout = 30000;
  int FWriteTimeout = 30000;
};

}  // namespace engine
