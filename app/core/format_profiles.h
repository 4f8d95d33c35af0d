#pragma once
// The output profiles offered in the format box and the setting lists each
// profile puts into the video and audio boxes. Pure data: the window fills its
// combo boxes from these lists (after the Auto item, which is not included).
#include <QString>
#include <QStringList>

namespace vc {

struct TFormatProfile {
  const char* Container;    // container word and file extension without the dot
  const char* Key;          // device or variant key; "audio" for audio-only rows
  const char* DisplayName;  // shown in the format box and the task list
};

// The first 19 rows are the long-standing profiles; the rows after them carry
// today's codecs (see modern_profiles.h for their rules).
constexpr int SpecProfileCount = 19;
constexpr int FormatProfileCount = 29;
// Row selected at start-up ("MP4 - MPEG-4 Video").
constexpr int DefaultFormatIndex = 5;

extern const TFormatProfile FormatProfiles[FormatProfileCount];

// Cell text (column 0 Container, 1 Key, 2 DisplayName); empty out of range.
QString ProfileField(int row, int column);
// Every display name in row order.
QStringList FormatDisplayNames();
bool IsAudioOnlyKey(const QString& key);
// Rotation is offered except for 3gp and the six mp4 device rows.
bool RotateAllowed(const QString& container, const QString& key);

// The lists that differ by profile family (output_plan.h picks the family).
enum class TOfferedList { VideoEncoders, AudioEncoders, VideoBitRates, SampleRates, FrameRates, FrameSizes };
// The long-standing profiles' lists and turn rule (their family offers these).
QStringList ClassicOfferedItems(TOfferedList list, const QString& container, const QString& key);
bool ClassicRotateAllowed(const QString& container, const QString& key);

// Format-independent lists (items after the Auto item).
QStringList AudioChannelItems();  // "Mono", "Stereo": index equals channel count
QStringList AudioSampleRateItems();
QStringList AspectRatioItems();
QStringList VideoBitRateItems();  // 200 .. 3000 step 100
// The lists of a profile (new profiles have their own, longer ones).
QStringList VideoBitRateItems(const QString& container, const QString& key);
QStringList AudioSampleRateItems(const QString& container, const QString& key);

// Format-dependent lists (items after the Auto item), in the order the window
// refills its boxes: encoder, audio encoder, frame rate, frame size, audio bit rate.
QStringList VideoEncoderItems(const QString& container, const QString& key);
QStringList AudioEncoderItems(const QString& container, const QString& key);
QStringList FrameRateItems(const QString& container);
QStringList FrameRateItems(const QString& container, const QString& key);
QStringList FrameSizeItems(const QString& key);
QStringList AudioBitRateItems(const QString& key);
// The bit rates offered for the profile's audio encoder: none for WAV (PCM
// takes no bit rate), none below what Windows Media Audio codes.
QStringList AudioBitRateItems(const QString& container, const QString& key);

// Fixed lists of the other setting controls.
QStringList ResizeModeItems();        // "Stretch", "Cut", "Fit"
QStringList RotateItems();            // "0", "90", "180", "270"
QStringList FlipItems();              // "None", "vertical", "Horizontal"
QStringList WatermarkPositionItems();  // nine "Left - Top" .. "Right - Bottom"

// Which item a refilled box selects: the remembered text when the new list
// (Auto item at 0, then items) offers it, else 0.
int ItemIndexAfterRefill(const QStringList& itemsAfterAuto, const QString& rememberedText,
                         const QString& autoText);

}  // namespace vc
