#pragma once
// Run-time loading of the media libraries. The engine links none of them:
// the process-wide TFFLoader opens each shared object (from the library
// folder when it holds one, else through the system's search), binds every
// function the engine uses by name and runs the libraries' start-up calls.
// Loading and unloading belong to the main thread; bound functions may be
// used from any thread afterwards.
#include <cstdint>
#include <string>

namespace engine {

// Rows of the library table.
enum TLibraryIndex : int {
  libAvutil = 0,
  libSwscale = 1,
  libSwresample = 2,
  libAvcodec = 3,
  libAvformat = 4,
  libAvfilter = 5,
  libAvdevice = 6,
  libC = 7,
  libSDL2 = 8,
  libSoundTouch = 9,
  libMfx = 10,
};
constexpr int LibraryCount = 11;

// Sets of rows, one bit per index.
using TLibrarySet = uint32_t;
constexpr TLibrarySet EncoderLibs = 0xFF;   // 0 .. 7
constexpr TLibrarySet DecoderLibs = 0xBF;   // 0 .. 5 and 7
constexpr TLibrarySet AllLibs = 0x7FF;      // 0 .. 10
constexpr TLibrarySet LibrarySetOf(int index) { return TLibrarySet(1) << index; }

using TBindProc = void (*)(const std::string& fileName, void* handle);
using TUnbindProc = void (*)();

struct TLibraryItem {
  int Index;
  const char* Name;      // "avutil", "SDL2", ...
  bool IsSystem;         // always through the system search, never the folder
  const char* FileStem;  // "libavutil.so": the file name before the version
  int Version;           // appended as ".N" when 0 or more
  TBindProc BindProc;    // binds every function; throws on a missing mandatory one
  TUnbindProc UnbindProc;
};

struct TLibraryStatus {
  int Index = 0;
  std::string FileName;  // replaces the built file name when not empty
  void* Handle = nullptr;
  bool Bound = false;
};

class TFFLoader {
public:
  TFFLoader();
  ~TFFLoader();  // unloads every library
  TFFLoader(const TFFLoader&) = delete;
  TFFLoader& operator=(const TFFLoader&) = delete;

  static const TLibraryItem& Library(int index);

  const std::string& LibraryPath() const { return FLibraryPath; }
  void SetLibraryPath(const std::string& folder) { FLibraryPath = folder; }
  const std::string& LoadErrorText() const { return FLoadErrorText; }
  // Install the logger's callback into avutil once it is bound.
  bool HookLibraryLog = true;

  const TLibraryStatus& Status(int index) const;
  // An explicit file name (may include a folder) for one row.
  void SetFileName(int index, const std::string& fileName);

  std::string LibFileName(int index) const;
  bool LoadLib(int index);
  void UnloadLib(int index);
  bool IsLibLoaded(int index) const;
  bool LoadLibs(TLibrarySet set);
  bool LibsLoaded(TLibrarySet set) const;
  // Throws Exception "Library %s not loaded." for the first missing member.
  void CheckLibsLoaded(TLibrarySet set) const;
  void UnloadLibs(TLibrarySet set);

  // soundtouch_getVersionId() of the bound SoundTouch library, else 0.
  unsigned SoundTouchVersion() const;

private:
  void* OpenLibraryFile(const std::string& folder, const std::string& fileName, int& error,
                        std::string& errorText) const;

  std::string FLibraryPath;
  std::string FLoadErrorText;
  TLibraryStatus FStatus[LibraryCount];
};

// The process-wide loader, created on first use, unloading everything at
// process end.
TFFLoader& FFLoader();

class TObject;
// What a component does to get its libraries: load the encoder set from
// folder (errorText gets LoadErrorText on failure), then the optional media
// SDK, whose absence is only logged as a warning with sender as origin.
bool LoadEncoderLibraries(const std::string& folder, TObject* sender, std::string& errorText);

}  // namespace engine
