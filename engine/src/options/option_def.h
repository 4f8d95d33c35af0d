#pragma once
// The vocabulary of argument texts: option table rows, the flags that
// describe them, stream-specifier value lists, and parsed option groups.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "options/dictionary.h"

namespace engine {

class TCustomFFmpegOpt;
struct TOptionsContext;

// Flag values of option table rows.
enum : uint32_t {
  ofHasArg = 0x1,
  ofBool = 0x2,
  ofExpert = 0x4,
  ofString = 0x8,
  ofVideo = 0x10,
  ofAudio = 0x20,
  ofInt = 0x80,
  ofFloat = 0x100,
  ofSubtitle = 0x200,
  ofInt64 = 0x400,
  ofExit = 0x800,
  ofData = 0x1000,
  ofPerFile = 0x2000,
  ofOffset = 0x4000,
  ofSpec = 0x8000,
  ofTime = 0x10000,
  ofDouble = 0x20000,
  ofInput = 0x40000,
  ofOutput = 0x80000,
};

// One value of a stream-specifier list ("-c:v libx264" gives specifier "v").
struct TSpecifierOpt {
  std::string Specifier;
  std::string Str;
  int I = 0;
  int64_t I64 = 0;
  float F = 0;
  double D = 0;
};
using TSpecList = std::vector<TSpecifierOpt>;

// A handler row: (options context, option name as written, argument).
// Negative results are library error codes.
using TOptionHandler = int (TCustomFFmpegOpt::*)(TOptionsContext* o, const std::string& opt,
                                                 const std::string& arg);

// Where a row stores its value: a variable of the task, a field of the
// per-file options context, or a handler.
using TTaskVariable = std::variant<std::monostate, int*, int64_t*, float*, double*, std::string*>;
using TContextField =
    std::variant<std::monostate, int TOptionsContext::*, int64_t TOptionsContext::*,
                 float TOptionsContext::*, double TOptionsContext::*,
                 std::string TOptionsContext::*, TSpecList TOptionsContext::*>;

struct TOptionDef {
  const char* Name = nullptr;
  uint32_t Flags = 0;
  TTaskVariable Variable;
  TContextField Field;
  TOptionHandler Handler = nullptr;
  const char* Help = "";
  const char* ArgName = nullptr;

  bool IsGlobal() const { return (Flags & (ofPerFile | ofOffset | ofSpec)) == 0; }
};

// A recognised option waiting to be applied.
struct TParsedOption {
  const TOptionDef* Def = nullptr;
  std::string Key;    // as written, with any ":" specifier
  std::string Value;  // the argument, "1" without one, "0" for a "no" form
};

struct TOptionGroup {
  std::vector<TParsedOption> Options;
  TDictionary CodecOpts;
  TDictionary FormatOpts;
  TDictionary ResampleOpts;
  TDictionary SwsOpts;
  TDictionary SwrOpts;

  void Clear() {
    Options.clear();
    CodecOpts.Free();
    FormatOpts.Free();
    ResampleOpts.Free();
    SwsOpts.Free();
    SwrOpts.Free();
  }
};

}  // namespace engine
