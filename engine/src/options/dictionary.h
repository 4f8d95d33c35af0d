#pragma once
// An owned library dictionary (AVDictionary*): freed when it goes, moved
// rather than copied unless asked to.
#include <string>

#include "loader/ff_api.h"

namespace engine {

class TDictionary {
public:
  TDictionary() = default;
  ~TDictionary() { Free(); }
  TDictionary(TDictionary&& other) noexcept : Dict(other.Dict) { other.Dict = nullptr; }
  TDictionary& operator=(TDictionary&& other) noexcept {
    if (this != &other) {
      Free();
      Dict = other.Dict;
      other.Dict = nullptr;
    }
    return *this;
  }
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  // A separate copy of every entry.
  TDictionary Copy() const {
    TDictionary copy;
    if (Dict) ff::av_dict_copy(&copy.Dict, Dict, 0);
    return copy;
  }

  int Set(const std::string& key, const std::string& value, int flags = 0) {
    return ff::av_dict_set(&Dict, key.c_str(), value.c_str(), flags);
  }
  void Remove(const std::string& key) { ff::av_dict_set(&Dict, key.c_str(), nullptr, 0); }
  // The value, or nullptr when the key is absent (exact, case-sensitive match).
  const char* Get(const std::string& key) const {
    const AVDictionaryEntry* entry = Dict ? ff::av_dict_get(Dict, key.c_str(), nullptr, AV_DICT_MATCH_CASE) : nullptr;
    return entry ? entry->value : nullptr;
  }
  int Count() const { return Dict ? ff::av_dict_count(Dict) : 0; }
  bool Empty() const { return Count() == 0; }
  void Free() {
    if (Dict && ff::av_dict_free) ff::av_dict_free(&Dict);
    Dict = nullptr;
  }

  // Iterates the entries in order; nullptr after the last.
  const AVDictionaryEntry* Next(const AVDictionaryEntry* previous) const {
    return Dict ? ff::av_dict_get(Dict, "", previous, AV_DICT_IGNORE_SUFFIX) : nullptr;
  }

  AVDictionary* Get() const { return Dict; }
  // For library calls that fill or replace the dictionary.
  AVDictionary** Address() { return &Dict; }

private:
  AVDictionary* Dict = nullptr;
};

}  // namespace engine
