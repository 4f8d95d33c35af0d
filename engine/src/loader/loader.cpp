/*
 * Loads the engine's shared libraries with dlopen, binds their function pointers through the
 * per-library procedures in LibraryTable, and unloads them again. TFFLoader keeps one status per
 * table index (file name override, handle, bound flag), plus the text of the last load error.
 * LoadLibs walks a bit set in table order, so dependencies come first, and undoes the whole set
 * when any member fails. A library counts as loaded only with both a handle and its bindings.
 * FFLoader returns the single process-wide instance, which LoadEncoderLibraries uses to load the
 * encoder set from a folder, with libmfx as optional.
 */
#include "engine/loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/exceptions.h"
#include "engine/logger.h"
#include "loader/library_bindings.h"
#include "loader/media_headers.h"
#include "loader/sdl_state.h"
#include "log/log_unit.h"
#include "util/format.h"

namespace engine {

namespace {

using namespace bindings;

// Ordered so that each library follows the ones it depends on.
const TLibraryItem LibraryTable[LibraryCount] = {
    {libAvutil, "avutil", false, "libavutil.so", LIBAVUTIL_VERSION_MAJOR, BindAvutil, UnbindAvutil},
    {libSwscale, "swscale", false, "libswscale.so", LIBSWSCALE_VERSION_MAJOR, BindSwscale,
     UnbindSwscale},
    {libSwresample, "swresample", false, "libswresample.so", LIBSWRESAMPLE_VERSION_MAJOR,
     BindSwresample, UnbindSwresample},
    {libAvcodec, "avcodec", false, "libavcodec.so", LIBAVCODEC_VERSION_MAJOR, BindAvcodec,
     UnbindAvcodec},
    {libAvformat, "avformat", false, "libavformat.so", LIBAVFORMAT_VERSION_MAJOR, BindAvformat,
     UnbindAvformat},
    {libAvfilter, "avfilter", false, "libavfilter.so", LIBAVFILTER_VERSION_MAJOR, BindAvfilter,
     UnbindAvfilter},
    {libAvdevice, "avdevice", false, "libavdevice.so", LIBAVDEVICE_VERSION_MAJOR, BindAvdevice,
     UnbindAvdevice},
    {libC, "libc", true, "libc.so", 6, BindLibc, UnbindLibc},
    {libSDL2, "SDL2", false, "libSDL2-2.0.so", 0, BindSDL2, UnbindSDL2},
    // The C interface of SoundTouch lives in its "Dll" library.
    {libSoundTouch, "SoundTouch", false, "libSoundTouchDll.so", 1, BindSoundTouch,
     UnbindSoundTouch},
    {libMfx, "libmfx", false, "libmfx.so", 1, BindLibmfx, UnbindLibmfx},
};

void CheckIndex(int index) {
  if (index < 0 || index >= LibraryCount)
    throw EAssertionFailed(Format("Library index %d out of range", index));
}

void CheckSet(TLibrarySet set) {
  // Bits outside AllLibs are ignored, so a set holding only unknown bits counts as empty.
  if ((set & AllLibs) == 0) throw EAssertionFailed("Empty library set");
}

// stat follows symlinks, so a link to a regular file passes, while a directory or missing path
// fails.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// dlopen reports no error number, only a text: derive the number from the
// file itself where there is one, else from the text.
int LoadErrorNumber(const std::string& path, const std::string& reason) {
  // A name containing a slash is opened exactly as given, so the file itself can be inspected; a
  // bare name goes through the system search, leaving only the text.
  if (path.find('/') != std::string::npos) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    unsigned char magic[4] = {};
    const ssize_t got = read(fd, magic, sizeof magic);
    close(fd);
    // A file shorter than four bytes, or one not starting with the ELF magic, gives ENOEXEC.
    if (got != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0) return ENOEXEC;
  }
  // A file that passed the checks above, or a bare name, falls through to matching the dlerror
  // text, with ELIBBAD when nothing matches.
  if (reason.find("No such file") != std::string::npos) return ENOENT;
  if (reason.find("Permission denied") != std::string::npos) return EACCES;
  if (reason.find("ELF") != std::string::npos || reason.find("file too short") != std::string::npos)
    return ENOEXEC;
  return ELIBBAD;
}

}  // namespace

TFFLoader::TFFLoader() {
  // Function-local statics die in the reverse order of their birth: making
  // the log unit and the SDL state first keeps both alive until every
  // library is unloaded at process end.
  EnsureLogUnit();
  SDLLoader();
  // Each status records its own table index.
  for (int i = 0; i < LibraryCount; ++i) FStatus[i].Index = i;
}

TFFLoader::~TFFLoader() {
  // Unbinding happens before closing, library by library, through UnloadLib.
  UnloadLibs(AllLibs);
  FLoadErrorText.clear();
  FLibraryPath.clear();
}

const TLibraryItem& TFFLoader::Library(int index) {
  CheckIndex(index);
  return LibraryTable[index];
}

const TLibraryStatus& TFFLoader::Status(int index) const {
  CheckIndex(index);
  return FStatus[index];
}

void TFFLoader::SetFileName(int index, const std::string& fileName) {
  CheckIndex(index);
  FStatus[index].FileName = fileName;
}

unsigned TFFLoader::SoundTouchVersion() const { return bindings::SoundTouchVersion(); }

std::string TFFLoader::LibFileName(int index) const {
  CheckIndex(index);
  // A name set with SetFileName wins; otherwise the stem gets the version appended, e.g. "libc.so"
  // with 6 gives "libc.so.6", while a negative version keeps the bare stem.
  if (!FStatus[index].FileName.empty()) return FStatus[index].FileName;
  const TLibraryItem& item = LibraryTable[index];
  std::string name = item.FileStem;
  if (item.Version >= 0) name += "." + std::to_string(item.Version);
  return name;
}

void* TFFLoader::OpenLibraryFile(const std::string& folder, const std::string& fileName, int& error,
                                 std::string& errorText) const {
  // The folder's copy wins; its dependencies among our libraries are already
  // loaded (the table is in dependency order), so the system's search does
  // not substitute its own copies for them.
  std::string target = fileName;
  if (!folder.empty() && IsRegularFile(folder + fileName)) target = folder + fileName;
  // Clears stale error text so the dlerror after a failed dlopen belongs to this call.
  dlerror();
  // Unloading releases our handle and bindings but never unmaps the file:
  // the libraries hand each other pointers into their own tables (avdevice
  // registers its devices with avformat, for one), which would dangle.
  void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = dlerror();
    errorText = reason ? reason : "unknown error";
    // The text from dlerror becomes errorText, and LoadErrorNumber derives the number from it and
    // from the file.
    error = LoadErrorNumber(target, errorText);
  }
  return handle;
}

bool TFFLoader::LoadLib(int index) {
  CheckIndex(index);
  TLibraryStatus& status = FStatus[index];
  const TLibraryItem& item = LibraryTable[index];
  if (status.Handle == nullptr) {
    std::string name = LibFileName(index);
    std::string folder;
    // A file name with a slash carries its own folder, e.g. "/opt/ff/libavutil.so.58" splits into
    // "/opt/ff/" and "libavutil.so.58". Only otherwise is the library path used, and never for
    // system libraries, which are left to the system search.
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) {
      folder = name.substr(0, slash + 1);
      name = name.substr(slash + 1);
    } else if (!FLibraryPath.empty() && !item.IsSystem) {
      folder = FLibraryPath;
      if (folder.back() != '/') folder += '/';
    }
    int error = 0;
    std::string reason;
    void* handle = OpenLibraryFile(folder, name, error, reason);
    if (handle == nullptr) {
      std::string shown = folder + name;
      // When the folder held no regular file, OpenLibraryFile tried the bare name, so the message
      // shows that name instead of a path that was never opened.
      if (error == ENOEXEC && !folder.empty() && !IsRegularFile(folder + name)) shown = name;
      FLoadErrorText = Format("Load library %s error(#%d): %s", shown.c_str(), error, reason.c_str());
      return false;
    }
    status.Handle = handle;
  }
  if (!status.Bound) {
    try {
      // Binding is retried on each call until it succeeds, reusing the handle already open.
      item.BindProc(LibFileName(index), status.Handle);
      status.Bound = true;
    } catch (const std::exception& e) {
      // Clears the pointers that were set before the failing lookup.
      item.UnbindProc();
      FLoadErrorText = e.what();
    }
  }
  if (!status.Bound) {
    // A failed bind also closes the handle, so the next call starts from dlopen again.
    UnloadLib(index);
  } else if (index == libAvutil && HookLibraryLog) {
    // Installed on every successful LoadLib of avutil, including calls where it was already
    // loaded.
    FFLogger().InstallLogCallback();
  }
  return status.Bound;
}

void TFFLoader::UnloadLib(int index) {
  CheckIndex(index);
  TLibraryStatus& status = FStatus[index];
  if (status.Bound) {
    // Unbinding runs before dlclose so teardown calls, such as restoring the log callback, still
    // reach an open library.
    LibraryTable[index].UnbindProc();
    status.Bound = false;
  }
  if (status.Handle != nullptr) {
    dlclose(status.Handle);
    status.Handle = nullptr;
  }
}

bool TFFLoader::IsLibLoaded(int index) const {
  CheckIndex(index);
  return FStatus[index].Handle != nullptr && FStatus[index].Bound;
}

bool TFFLoader::LoadLibs(TLibrarySet set) {
  CheckSet(set);
  for (int i = 0; i < LibraryCount; ++i) {
    if ((set & LibrarySetOf(i)) == 0) continue;
    // UnloadLibs(set) also unloads members that were already loaded before this call.
    if (!LoadLib(i)) {
      // Never leave the engine half loaded.
      UnloadLibs(set);
      return false;
    }
  }
  return true;
}

bool TFFLoader::LibsLoaded(TLibrarySet set) const {
  CheckSet(set);
  for (int i = 0; i < LibraryCount; ++i)
    if ((set & LibrarySetOf(i)) != 0 && !IsLibLoaded(i)) return false;
  return true;
}

// Unlike its neighbours this skips CheckSet, so an empty set passes silently; the error names the
// first missing library in table order.
void TFFLoader::CheckLibsLoaded(TLibrarySet set) const {
  for (int i = 0; i < LibraryCount; ++i)
    if ((set & LibrarySetOf(i)) != 0 && !IsLibLoaded(i))
      throw Exception(Format("Library %s not loaded.", LibraryTable[i].Name));
}

void TFFLoader::UnloadLibs(TLibrarySet set) {
  CheckSet(set);
  // Unloads in table order, not in reverse dependency order.
  for (int i = 0; i < LibraryCount; ++i)
    if ((set & LibrarySetOf(i)) != 0) UnloadLib(i);
}

bool LoadEncoderLibraries(const std::string& folder, TObject* sender, std::string& errorText) {
  TFFLoader& loader = FFLoader();
  // The path stays set on the shared loader for every later load.
  loader.SetLibraryPath(folder);
  if (!loader.LoadLibs(EncoderLibs)) {
    errorText = loader.LoadErrorText();
    return false;
  }
  // libmfx is optional: its failure only logs a warning, and the result stays true.
  if (!loader.LoadLib(libMfx)) FFLogger().Log(sender, llWarning, loader.LoadErrorText());
  return true;
}

TFFLoader& FFLoader() {
  // Constructed on the first call, with thread-safe initialization, and destroyed at process exit,
  // unloading every library.
  static TFFLoader instance;
  return instance;
}

}  // namespace engine
