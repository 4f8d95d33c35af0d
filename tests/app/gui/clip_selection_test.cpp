// The clip controls on their own panels, with the preview's part played by
// the test: a picture time and source length it sets, and seeks it records
// (or runs on a real decoder where key frames matter).
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "answering_prompts.h"
#include "clip/clip_controller.h"
#include "clip/frm_auto_cut.h"
#include "core/time_text.h"
#include "engine/decoder.h"
#include "engine/loader.h"
#include "preview/shown_picture.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_columns.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/track_selection.h"
#include "widgets/window_prompts.h"
#include "window/panel_wiring.h"
#include "window_driver.h"

using namespace vc;

namespace {

// Times are counted in microseconds, so 600 * Sec is ten minutes, and FormatTime shows it as
// 00:10:00.000.
constexpr qint64 Sec = 1'000'000;

// One SeekWanted call as the test saw it. The handler below always sets Accurate to true, and
// Target is the time the controller asked for.
struct TSeekCall {
  bool Accurate, ShowMessage, MovingBack;
  qint64 Target;
};

// The window around the clip controller: both panels, the task list and a
// stand-in preview.
struct THarness {
  // Tasks reads its rows from Session, so Session must be constructed before Tasks and destroyed
  // after it.
  TTaskSession Session;  // outlives the rows of Window
  QWidget Window;
  TSourcePanel* Source;
  TOutputPanel* Output;
  TAnsweringPrompts Prompts;
  TWindowPrompts WindowPrompts{Prompts, Window};
  TTaskList* Tasks;
  std::unique_ptr<TClipController> Clip;
  engine::TFFDecoder* Decoder = nullptr;
  TShownPicture Picture;  // what the stand-in preview shows
  // These references alias fields of Picture, which the controller reads through links.Shown, so
  // writing PTS or Duration changes what the controller sees. They must stay declared after
  // Picture so that they bind to a constructed member.
  qint64& PTS = Picture.PTS;
  qint64& Duration = Picture.SourceDuration;
  TTaskItem* Current = nullptr;
  // Seeks, KeyFrameSearches and the counters record what the controller asked the preview for, so
  // tests can check that an action asked for nothing.
  std::vector<TSeekCall> Seeks;
  std::vector<qint64> KeyFrameSearches;
  int Shown = 0, Focused = 0, Translated = 0;
  // Answers the auto-cut dialog once it runs; a negative answer leaves it to
  // whatever the function did with it.
  std::function<int(TFrmAutoCut&)> Answer;

  // Builds both panels at fixed sizes inside Window, the task list on the source panel's tree
  // view, and the controller linked to all of them. It then answers the controller's signals.
  // Without a decoder, the seek and key frame handlers only record their calls.
  explicit THarness(engine::TFFDecoder* decoder = nullptr) : Decoder(decoder) {
    Duration = 600 * Sec;
    Window.resize(842, 544);
    Source = new TSourcePanel(&Window);
    Source->setGeometry(0, 0, 462, 480);
    Output = new TOutputPanel(&Window);
    Output->setGeometry(468, 0, 362, 480);
    Output->FillFormatList();
    Tasks = new TTaskList(*Source->TaskListView(), Session, {.Prompts = &WindowPrompts});

    TClipController::TLinks links;
    links.Source = Source;
    links.Output = Output;
    links.Tasks = Tasks;
    links.Prompts = &WindowPrompts;
    links.Shown = &Picture;
    Clip = std::make_unique<TClipController>(std::move(links));
    TClipController* clip = Clip.get();
    WireClip(*Output, *clip);
    // The preview's part: seek and show, find a start's key frame.
    QObject::connect(clip, &TClipController::SeekWanted, clip, [this](qint64 target, bool back, bool message) {
      // Records the call first. With a decoder, it then lands exactly on the target and copies the
      // decoder's frame time into PTS, so go_to_start_and_end can read where the seek ended.
      Seeks.push_back({true, message, back, target});
      if (Decoder) SeekAccurately(target);
      ++Shown;
      if (Decoder) PTS = Decoder->FramePTS();
    });
    // A backward seek lands on the key frame at or before start, and the first decoded frame gives
    // that key frame's time. SeekAccurately then moves the decoder forward onto start again, which
    // start_finds_its_key_frame checks. With no decoder, or on a failed seek or decode, no answer
    // is sent.
    QObject::connect(clip, &TClipController::KeyFrameWanted, clip, [this](qint64 start) {
      KeyFrameSearches.push_back(start);
      if (!Decoder || !Decoder->Seek(engine::sfBackward, start) || !Decoder->Decode(-1)) return;
      const qint64 key = Decoder->FramePTS();
      SeekAccurately(start);
      Clip->KeyFrameFound(start, key);
    });
    QObject::connect(clip, &TClipController::FocusWanted, clip, [this] { ++Focused; });
    QObject::connect(clip, &TClipController::RecordWanted, clip, [this](TTaskItem* item) { StoreTask(item); });
    QObject::connect(clip, &TClipController::RecordChanged, clip, [this](TTaskItem* item) { Load(Tasks->RecordOf(item)); });
    // Counts each opening and renames LabelTop, which auto_cut_dialog checks.
    QObject::connect(clip, &TClipController::AutoCutFormOpening, clip, [this](QWidget* form) {
      ++Translated;
      form->findChild<QLabel*>(QStringLiteral("LabelTop"))->setText(QStringLiteral("Kopf:"));
      if (!Answer) return;
      // A zero-delay timer makes the answer run once the dialog's own event loop is going. An
      // answer of -1 means the lambda closed the dialog itself with its own button.
      QTimer::singleShot(0, form, [this, form] {
        auto* dialog = static_cast<TFrmAutoCut*>(form);
        const int result = Answer(*dialog);
        if (result >= 0) dialog->done(result);
      });
    });
    // Lets the cut box be ticked. At 15000 steps over the 600 s default source, one second is 25
    // steps.
    Clip->SetCutPossible(true);
    Track()->setMaximum(15000);
  }

  // The panels' controls, found by object name as in the window.
  template <class T>
  static T* In(QWidget& root, const char* name) {
    return TWindowDriver::FindIn<T>(root, QString::fromLatin1(name));
  }
  QPushButton* Button(const char* name) const { return In<QPushButton>(*Output, name); }
  QLabel* Label(const char* name) const { return In<QLabel>(*Output, name); }
  QCheckBox* Cut() const { return In<QCheckBox>(*Output, "CheckBoxCut"); }

  void SetCurrent(TTaskItem* item) {
    Current = item;
    Clip->SetCurrentItem(item);
  }

  QSlider* Track() const { return In<QSlider>(*Source, "TrackBarPlay"); }
  const TTrackSelection& Selection() const { return Clip->Selection(); }

  // The backward seek lands on a key frame at or before target, and decoding then steps frame by
  // frame until the frame time reaches target. Any failed seek or decode gives false. This needs
  // Decoder to be set.
  bool SeekAccurately(qint64 target) {
    if (!Decoder->Seek(engine::sfBackward, target) || !Decoder->Decode(-1)) return false;
    while (Decoder->FramePTS() < target)
      if (!Decoder->Decode(-1)) return false;
    return true;
  }

  // The window's store and load, as far as the clip goes.
  void Store(TCusOutputOptions& record) {
    record.SettingsSaved = true;
    record.TrackMax = Track()->maximum();
    record.TrackPosition = Track()->value();
    record.SrcDuration = Duration;
    record.CutEnabled = Cut()->isEnabled();
    record.CutChecked = Cut()->isChecked();
    Clip->StoreInto(record);
  }
  // Starts from the task's stored record, so any field Store does not write keeps its earlier
  // value.
  void StoreTask(TTaskItem* item) {
    TCusOutputOptions record = Tasks->RecordOf(item);
    Store(record);
    Tasks->StoreRecord(item, record);
  }
  // Loads the clip state first, then the box and the track bar, and calls ShowLoadedClip last,
  // once the track bar has its maximum and position.
  void Load(const TCusOutputOptions& record) {
    Clip->LoadFrom(record);
    Cut()->setEnabled(record.CutEnabled);
    Output->ShowClipCheck(record.CutEnabled && record.CutChecked);
    Source->ShowTrack(record.TrackMax, record.TrackPosition);
    Clip->ShowLoadedClip();
  }

  // A task shown once with a source of duration.
  TTaskItem* ShownTask(const QString& name, qint64 duration) {
    // Registers the task with a probed source duration. Both time columns start at that duration,
    // so a task that is never cut shows its full length, as never.mp4 does below.
    const TTaskId id = Session.Add(name, TTaskSettings());
    TSourceFacts facts;
    facts.SrcDuration = duration;
    Session.SetProbed(id, facts);
    return Tasks->AddTaskItem(id, QStringLiteral("MP4"), FormatTime(duration), FormatTime(duration));
  }

  // Shows a picture: its time and the track bar where it belongs.
  void At(qint64 pts) {
    PTS = pts;
    // Maps the time onto the track bar in proportion. For example, 40 s of 600 s on 15000 steps
    // gives 40 / 600 * 15000 = 1000.
    Track()->setValue(int(std::llround(double(pts) / double(Duration) * Track()->maximum())));
  }

  QString StartText() const { return Label("LabelStart")->text(); }
  QString EndText() const { return Label("LabelEnd")->text(); }
};

// The encoder program is looked up under the directory named in VC_TEST_BIN_DIR.
QString EncoderProgram() {
  return QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath(QStringLiteral("cli/video-encode"));
}

}  // namespace

// FMedia keeps the encoded file alive for every test in the class, and is removed with the test
// object.
class ClipSelectionTest : public QObject {
  Q_OBJECT
  QTemporaryDir FMedia;
  QString FH264;  // 10 s, key frames every 2 s, B-frames

 private slots:
  // Encodes a 10 s, 25 fps test pattern. With -g 50 there is a key frame every 50 frames, that is
  // every 2 s, and -bf 2 adds B-frames. The encode may take up to 120 s and must exit with code 0
  // before the encoder libraries are loaded.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(FMedia.isValid());
    FH264 = FMedia.filePath(QStringLiteral("gop.mp4"));
    QProcess encode;
    encode.start(EncoderProgram(),
                 {"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10", "-c:v",
                  "libx264", "-g", "50", "-bf", "2", "-pix_fmt", "yuv420p", FH264});
    QVERIFY(encode.waitForFinished(120000));
    QCOMPARE(encode.exitCode(), 0);
    std::string error;
    QVERIFY2(engine::LoadEncoderLibraries(std::string(), nullptr, error), error.c_str());
  }

  void cut_on_takes_the_whole_source() {
    THarness h;
    h.SetCurrent(h.ShownTask("a.mp4", 600 * Sec));
    // A stale value in the clip time column shows that turning the cut on rewrites it.
    h.Current->setText(ColClipTime, QStringLiteral("stale"));
    for (QWidget* button : {h.Button("BtnSetStart"), h.Button("BtnSetEnd"), h.Button("BtnGotoStart"),
                            h.Button("BtnGotoEnd"), h.Button("BtnAutoCut")})
      QVERIFY(!button->isEnabled());

    // Turning the cut on sets the clip to the whole source, enables the buttons and labels, and
    // asks once for focus.
    h.Cut()->click();
    QCOMPARE(h.Clip->Clip().ClipStart, 0);
    QCOMPARE(h.Clip->Clip().ClipSeek, 0);
    QCOMPARE(h.Clip->Clip().ClipEnd, 600 * Sec);
    QCOMPARE(h.StartText(), QString("00:00:00.000"));
    QCOMPARE(h.EndText(), QString("00:10:00.000"));
    QCOMPARE(h.Selection().SelStart(), 0);
    QCOMPARE(h.Selection().SelEnd(), 15000);
    QCOMPARE(h.Current->text(ColClipTime), QString("00:10:00.000"));
    for (const char* name :
         {"BtnSetStart", "BtnSetEnd", "BtnGotoStart", "BtnGotoEnd", "BtnAutoCut", "LabelStart", "LabelEnd"})
      QVERIFY2(THarness::In<QWidget>(*h.Output, name)->isEnabled(), name);
    QCOMPARE(h.Focused, 1);

    // Off: nothing marked, the column back to the total; on again: the clip
    // set before comes back rather than the whole source.
    h.At(100 * Sec);
    h.Button("BtnSetStart")->click();
    h.Cut()->click();
    QCOMPARE(h.Selection().SelEnd(), 0);
    QVERIFY(!h.Button("BtnSetStart")->isEnabled());
    QCOMPARE(h.Current->text(ColClipTime), QString("00:10:00.000"));
    h.Cut()->click();
    QCOMPARE(h.Clip->Clip().ClipStart, 100 * Sec);
    QCOMPARE(h.Selection().SelStart(), 2500);
    QCOMPARE(h.Current->text(ColClipTime), QString("00:08:20.000"));

    // While the window loads a task only the buttons follow the box.
    h.Output->ShowClipCheck(false);
    QVERIFY(!h.Button("BtnAutoCut")->isEnabled());
    QCOMPARE(h.Selection().SelEnd(), 15000);
  }

  // One second is 25 steps on 15000 steps over 600 s.
  void start_and_end_push_each_other_data() {
    QTest::addColumn<bool>("setStart");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<qint64>("newStart");
    QTest::addColumn<qint64>("newEnd");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    // Start at 40 s on a clip of 0..100 s: the end stays where it is, and the steps are 40 * 25 =
    // 1000 and 100 * 25 = 2500.
    QTest::newRow("start before end") << true << 0ll << 100 * Sec << 40 * Sec << 40 * Sec << 100 * Sec << 1000 << 2500;
    // A start moved onto the end pushes the end one second later, to 101 s, which is step 2525.
    QTest::newRow("start on end") << true << 0ll << 100 * Sec << 100 * Sec << 100 * Sec << 101 * Sec << 2500 << 2525;
    QTest::newRow("start after end") << true << 0ll << 100 * Sec << 200 * Sec << 200 * Sec << 201 * Sec << 5000 << 5025;
    // The end cannot pass the source's 600 s, so with the start at 599.6 s the clip is 0.4 s long,
    // from step 14990 to 15000.
    QTest::newRow("start at source end") << true << 0ll << 100 * Sec << 599'600'000ll << 599'600'000ll << 600 * Sec << 14990 << 15000;
    QTest::newRow("end after start") << false << 100 * Sec << 600 * Sec << 300 * Sec << 100 * Sec << 300 * Sec << 2500 << 7500;
    // An end moved onto the start pulls the start one second back, to 99 s, which is step 2475.
    QTest::newRow("end on start") << false << 100 * Sec << 600 * Sec << 100 * Sec << 99 * Sec << 100 * Sec << 2475 << 2500;
    QTest::newRow("end before start") << false << 100 * Sec << 600 * Sec << 50 * Sec << 49 * Sec << 50 * Sec << 1225 << 1250;
    // The start cannot go below 0, so with the end at 0.4 s the selection runs from step 0 to 10.
    QTest::newRow("end at source start") << false << 100 * Sec << 600 * Sec << 400'000ll << 0ll << 400'000ll << 0 << 10;
  }
  void start_and_end_push_each_other() {
    QFETCH(bool, setStart);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, at);
    QFETCH(qint64, newStart);
    QFETCH(qint64, newEnd);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    THarness h;
    h.SetCurrent(h.ShownTask("a.mp4", 600 * Sec));
    h.Cut()->click();
    // The clip start..end marked first with the two buttons.
    h.At(end);
    h.Button("BtnSetEnd")->click();
    h.At(start);
    h.Button("BtnSetStart")->click();
    QCOMPARE(h.Clip->Clip().ClipStart, start);
    QCOMPARE(h.Clip->Clip().ClipEnd, end);

    h.At(at);
    h.Button(setStart ? "BtnSetStart" : "BtnSetEnd")->click();
    const TClipState& clip = h.Clip->Clip();
    QCOMPARE(clip.ClipStart, newStart);
    QCOMPARE(clip.ClipSeek, newStart);  // no decoder: no key frame search
    QCOMPARE(clip.ClipEnd, newEnd);
    QCOMPARE(clip.SelStartPos, selStart);
    QCOMPARE(clip.SelEndPos, selEnd);
    QCOMPARE(h.Selection().SelStart(), selStart);
    QCOMPARE(h.Selection().SelEnd(), selEnd);
    QCOMPARE(h.StartText(), FormatTime(newStart));
    QCOMPARE(h.EndText(), FormatTime(newEnd));
    QCOMPARE(h.Current->text(ColClipTime), FormatTime(newEnd - newStart));
    // Setting a mark only records the picture already shown, so no seek is asked for.
    QVERIFY(h.Seeks.empty());
  }

  // The start remembers the key frame at or before it and leaves the decoder
  // on the start picture; a start on a key frame needs no search.
  void start_finds_its_key_frame_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("keyFrame");
    // 5.2 s lies between the key frames at 4 s and 6 s, 2.04 s is one 40 ms frame after the key
    // frame at 2 s, and 6 s is a key frame itself.
    QTest::newRow("between key frames") << 5'200'000ll << 4 * Sec;
    QTest::newRow("just after one") << 2'040'000ll << 2 * Sec;
    QTest::newRow("on a key frame") << 6 * Sec << 6 * Sec;
  }
  void start_finds_its_key_frame() {
    QFETCH(qint64, start);
    QFETCH(qint64, keyFrame);
    engine::TFFDecoder decoder;
    QVERIFY(decoder.OpenFile(FH264.toStdString()));
    THarness h(&decoder);
    // The track bar gets one step per frame: 10 s at 25 fps is 250 steps.
    h.Duration = decoder.GetFileInfo().Duration;
    h.Track()->setMaximum(250);
    h.SetCurrent(h.ShownTask("gop.mp4", h.Duration));
    h.Cut()->click();
    // The decoder must already show the start picture, and Picture.KeyFrame tells the controller
    // whether that picture is a key frame.
    QVERIFY(h.SeekAccurately(start));
    QCOMPARE(decoder.FramePTS(), start);
    h.Picture.KeyFrame = decoder.KeyFrame();
    h.Seeks.clear();
    h.At(start);
    h.Button("BtnSetStart")->click();
    QCOMPARE(h.Clip->Clip().ClipStart, start);
    QCOMPARE(h.Clip->Clip().ClipSeek, keyFrame);
    QCOMPARE(decoder.FramePTS(), start);
    QVERIFY(h.Seeks.empty());
    if (start == keyFrame)
      QVERIFY(h.KeyFrameSearches.empty());
    else
      QVERIFY(h.KeyFrameSearches == std::vector<qint64>{start});
    // An answer for a start moved meanwhile is not taken.
    h.Clip->KeyFrameFound(start - 40'000, 0);
    // ClipSeek keeps the key frame found for the current start.
    QCOMPARE(h.Clip->Clip().ClipSeek, keyFrame);
  }

  void go_to_start_and_end() {
    engine::TFFDecoder decoder;
    QVERIFY(decoder.OpenFile(FH264.toStdString()));
    THarness h(&decoder);
    h.Duration = decoder.GetFileInfo().Duration;
    h.Track()->setMaximum(250);
    h.SetCurrent(h.ShownTask("gop.mp4", h.Duration));
    // Nothing to go to while the labels show no time.
    h.Button("BtnGotoStart")->setEnabled(true);
    h.Button("BtnGotoStart")->click();
    h.Clip->BtnGotoEndClick();
    QVERIFY(h.Seeks.empty());
    QCOMPARE(h.Shown, 0);

    h.Cut()->click();
    // 7.48 s and 3.12 s are both multiples of the 40 ms frame time, so the accurate seeks stop
    // exactly on them.
    QVERIFY(h.SeekAccurately(7'480'000));
    h.At(7'480'000);
    h.Button("BtnSetEnd")->click();
    QVERIFY(h.SeekAccurately(3'120'000));
    h.At(3'120'000);
    h.Button("BtnSetStart")->click();
    h.Seeks.clear();

    h.Button("BtnGotoEnd")->click();
    QCOMPARE(h.PTS, 7'480'000);
    h.Button("BtnGotoStart")->click();
    QCOMPARE(h.PTS, 3'120'000);
    QCOMPARE(h.Shown, 2);
    QCOMPARE(h.Seeks.size(), size_t(2));
    for (const TSeekCall& call : h.Seeks) {
      QVERIFY(call.Accurate);
      QVERIFY(call.ShowMessage);  // a position out of reach is reported
    }
    // Going to the end from the start at 3.12 s moves forward, and going back to the start from
    // 7.48 s moves backward.
    QVERIFY(!h.Seeks[0].MovingBack);
    QVERIFY(h.Seeks[1].MovingBack);

    // An end at the source's end is past the last picture's time: no message.
    h.Clip->Reset();
    h.Cut()->click();
    h.Cut()->click();
    // After Reset and the two clicks on the box, the clip covers the whole source, so its end
    // equals the file's duration.
    QCOMPARE(h.Clip->Clip().ClipEnd, h.Duration);
    h.Seeks.clear();
    h.Button("BtnGotoEnd")->click();
    QCOMPARE(h.Seeks.size(), size_t(1));
    QVERIFY(!h.Seeks[0].ShowMessage);
    QCOMPARE(h.Seeks[0].Target, h.Duration);
  }

  void auto_cut_on_the_current_task_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("tail");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("clipTime");
    // 10 s off the head and 20 s off the tail of 600 s gives 10 s to 580 s, shown as an end of
    // 00:09:40.000 and a clip of 570 s, or 00:09:30.000.
    QTest::newRow("10/20 on 600 s") << 600 * Sec << 10 << 20 << "00:00:10.000" << "00:09:40.000" << "00:09:30.000";
    // Head 60 on 30 s: only the cut goes on; the clip is still the whole source.
    QTest::newRow("60 on 30 s") << 30 * Sec << 60 << 0 << "00:00:00.000" << "00:00:30.000" << "00:00:30.000";
  }
  void auto_cut_on_the_current_task() {
    QFETCH(qint64, duration);
    QFETCH(int, head);
    QFETCH(int, tail);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, clipTime);
    THarness h;
    h.Duration = duration;
    // One step per 40 ms: 600 s gives 15000 steps and 30 s gives 750.
    h.Track()->setMaximum(int(duration / 40'000));
    h.SetCurrent(h.ShownTask("a.mp4", duration));
    h.Cut()->click();
    // Sets both spin boxes and accepts, as a user pressing OK would.
    h.Answer = [&](TFrmAutoCut& form) {
      THarness::In<QSpinBox>(form, "SpinEditHead")->setValue(head);
      THarness::In<QSpinBox>(form, "SpinEditEnd")->setValue(tail);
      return int(QDialog::Accepted);
    };
    h.Button("BtnAutoCut")->click();
    QCOMPARE(h.StartText(), start);
    QCOMPARE(h.EndText(), end);
    QCOMPARE(h.Current->text(ColClipTime), clipTime);
    QVERIFY(h.Cut()->isChecked());
    const TClipState& clip = h.Clip->Clip();
    QCOMPARE(h.Selection().SelStart(), clip.SelStartPos);
    QCOMPARE(h.Selection().SelEnd(), clip.SelEndPos);
    // The band covers the clip at one step per 40 ms. For example, 570 s / 0.04 = 14250 steps.
    QCOMPARE(clip.SelEndPos - clip.SelStartPos,
             int(std::llround((clip.ClipEnd - clip.ClipStart) / 40'000.0)));
  }

  void auto_cut_on_all_tasks() {
    THarness h;
    // other is stored once with the cut off on its own 120 s track of 3000 steps. never has no
    // saved record, and current is the task on show.
    TTaskItem* never = h.ShownTask("never.mp4", 300 * Sec);  // added, never shown
    TTaskItem* other = h.ShownTask("other.mp4", 120 * Sec);
    h.Duration = 120 * Sec;
    h.Track()->setMaximum(3000);
    h.SetCurrent(other);
    h.StoreTask(other);  // shown once, cut off
    TTaskItem* current = h.ShownTask("current.mp4", 600 * Sec);
    h.Duration = 600 * Sec;
    h.Track()->setMaximum(15000);
    h.SetCurrent(current);
    h.Cut()->click();

    // Cancel changes nothing.
    h.Answer = [](TFrmAutoCut& form) {
      THarness::In<QSpinBox>(form, "SpinEditHead")->setValue(10);
      Tick(THarness::In<QCheckBox>(form, "CheckBoxApply"), true);
      return int(QDialog::Rejected);
    };
    h.Button("BtnAutoCut")->click();
    QVERIFY(!h.Tasks->RecordOf(other).CutChecked);
    QCOMPARE(h.StartText(), QString("00:00:00.000"));

    h.Answer = [](TFrmAutoCut& form) {
      THarness::In<QSpinBox>(form, "SpinEditHead")->setValue(10);
      THarness::In<QSpinBox>(form, "SpinEditEnd")->setValue(20);
      Tick(THarness::In<QCheckBox>(form, "CheckBoxApply"), true);
      return int(QDialog::Accepted);
    };
    h.Button("BtnAutoCut")->click();
    QCOMPARE(h.Tasks->RecordOf(current).ClipStart, 10 * Sec);
    QCOMPARE(h.Tasks->RecordOf(current).ClipEnd, 580 * Sec);
    QCOMPARE(current->text(ColClipTime), QString("00:09:30.000"));
    QCOMPARE(h.StartText(), QString("00:00:10.000"));
    QCOMPARE(h.EndText(), QString("00:09:40.000"));
    QVERIFY(h.Tasks->RecordOf(other).CutEnabled && h.Tasks->RecordOf(other).CutChecked);
    // other gets the same head and tail on its own length: 10 s to 120 - 20 = 100 s. At 3000 steps
    // over 120 s, that is 25 steps per second, so steps 250 and 2500, and a clip of 90 s, shown as
    // 00:01:30.000.
    QCOMPARE(h.Tasks->RecordOf(other).ClipStart, 10 * Sec);
    QCOMPARE(h.Tasks->RecordOf(other).ClipEnd, 100 * Sec);
    QCOMPARE(h.Tasks->RecordOf(other).TrackSelStart, 250);
    QCOMPARE(h.Tasks->RecordOf(other).TrackSelEnd, 2500);
    QCOMPARE(other->text(ColClipTime), QString("00:01:30.000"));
    // A task whose settings were never saved is left out of "apply to all": its record keeps the
    // defaults and its column the full 5 minutes.
    QVERIFY(!h.Tasks->RecordOf(never).SettingsSaved);
    QVERIFY(!h.Tasks->RecordOf(never).CutChecked);
    QCOMPARE(h.Tasks->RecordOf(never).ClipStart, TCusOutputOptions().ClipStart);
    QCOMPARE(never->text(ColClipTime), QString("00:05:00.000"));
  }

  void auto_cut_dialog() {
    THarness h;
    // The window is placed and shown so that the dialog can be checked for being centred on it.
    h.Window.move(200, 150);
    h.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.Window));
    h.SetCurrent(h.ShownTask("a.mp4", 600 * Sec));
    h.Cut()->click();
    // The dialog takes its title from the button's text.
    h.Button("BtnAutoCut")->setText(QStringLiteral("Schnitt"));
    bool checked = false;
    h.Answer = [&](TFrmAutoCut& form) {
      checked = true;
      // QCOMPARE returns from the function it is in, and Answer must return an int, so the checks
      // run in a void lambda. A failed check still lets the lines after it close the dialog.
      [&] {
        QCOMPARE(form.windowTitle(), QString("Schnitt"));
        QCOMPARE(h.Translated, 1);
        QCOMPARE(THarness::In<QLabel>(form, "LabelTop")->text(), QString("Kopf:"));
        QCOMPARE(THarness::In<QLabel>(form, "LabelEnd")->text(), QString("Cut from end:"));
        QCOMPARE(THarness::In<QLabel>(form, "LabelSec1")->text(), QString("sec"));
        QCOMPARE(THarness::In<QLabel>(form, "LabelSec2")->text(), QString("sec"));
        QCOMPARE(THarness::In<QCheckBox>(form, "CheckBoxApply")->text(), QString("Apply to all tasks"));
        QVERIFY(!THarness::In<QCheckBox>(form, "CheckBoxApply")->isChecked());
        QCOMPARE(THarness::In<QPushButton>(form, "BtnOk")->text(), QString("OK"));
        QCOMPARE(THarness::In<QPushButton>(form, "BtnCancel")->text(), QString("Cancel"));
        QVERIFY(form.windowFlags().testFlag(Qt::Tool));
        QVERIFY(form.isModal());
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditHead")->minimum(), 0);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditHead")->maximum(), 60);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditEnd")->maximum(), 3600);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditHead")->singleStep(), 10);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditEnd")->singleStep(), 10);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditHead")->value(), 0);
        QCOMPARE(THarness::In<QSpinBox>(form, "SpinEditEnd")->value(), 0);
        const QPoint centre = form.geometry().center();
        QVERIFY(qAbs(centre.x() - h.Window.frameGeometry().center().x()) <= 2);
        QVERIFY(qAbs(centre.y() - h.Window.frameGeometry().center().y()) <= 2);
        for (const char* name : {"LabelTop", "SpinEditHead", "LabelSec1", "LabelEnd", "SpinEditEnd",
                                 "LabelSec2", "CheckBoxApply", "BtnOk", "BtnCancel"})
          QVERIFY2(form.findChild<QWidget*>(name), name);
      }();
      THarness::In<QSpinBox>(form, "SpinEditHead")->setValue(30);
      // One Up step is 10 s, so the tail becomes 10 s and the end 590 s, shown as 00:09:50.000.
      // The head of 30 s gives the start 00:00:30.000.
      QTest::keyClick(THarness::In<QSpinBox>(form, "SpinEditEnd"), Qt::Key_Up);  // one step: 10 s
      THarness::In<QPushButton>(form, "BtnOk")->click();
      return -1;  // answered by its own button
    };
    h.Button("BtnAutoCut")->click();
    QVERIFY(checked);
    QCOMPARE(h.StartText(), QString("00:00:30.000"));
    QCOMPARE(h.EndText(), QString("00:09:50.000"));
  }

  // The clip is visible on the track bar: the band lies between the two
  // marks and nowhere else.
  void clip_drawn_on_the_track_bar() {
    // 150 s, 450 s and 300 s are steps 3750, 11250 and 7500 on 15000 steps over 600 s. The handle
    // sits at 7500, midway between the marks.
    THarness h;
    h.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.Window));
    h.SetCurrent(h.ShownTask("a.mp4", 600 * Sec));
    h.Cut()->click();
    h.At(150 * Sec);
    h.Button("BtnSetStart")->click();
    h.At(450 * Sec);
    h.Button("BtnSetEnd")->click();
    h.At(300 * Sec);
    QSlider* track = h.Track();
    const int x1 = h.Selection().PositionX(3750), x2 = h.Selection().PositionX(11250);
    // The marks must lie inside the bar and more than a third of its width apart, so that the
    // sampled columns below fall where they are meant to.
    QVERIFY(x1 > 0 && x2 > x1 + track->width() / 3 && x2 < track->width());
    QCOMPARE(h.Selection().geometry(), track->rect());
    // The bar is grabbed with the cut on and again with it off, so any column that differs between
    // the two images was drawn by the selection.
    const QImage marked = track->grab().toImage();
    h.Cut()->click();
    const QImage plain = track->grab().toImage();
    const auto changed = [&](int x) {
      for (int y = 0; y < marked.height(); ++y)
        if (marked.pixel(x, y) != plain.pixel(x, y)) return true;
      return false;
    };
    const int handle = h.Selection().PositionX(7500);
    // The sampled columns are both marks and two points in the band kept 8 px further from the
    // handle, so the handle's own drawing does not decide the result.
    for (const int x : {x1, (x1 + handle) / 2 - 8, (handle + x2) / 2 + 8, x2})
      QVERIFY2(changed(x), qPrintable(QString::number(x)));
    // Columns 6 px outside each mark, and those near the bar's edges, must look the same with and
    // without the clip.
    for (const int x : {x1 - 6, x2 + 6, 2, track->width() - 3})
      QVERIFY2(!changed(x), qPrintable(QString::number(x)));
    // The marked image is saved only when VC_SCREENSHOT_DIR is set.
    if (qEnvironmentVariableIsSet("VC_SCREENSHOT_DIR"))
      marked.save(QDir(qEnvironmentVariable("VC_SCREENSHOT_DIR")).filePath("clip-track-bar.png"));
  }
};

// Creates the application and runs every private slot of the test class.
QTEST_MAIN(ClipSelectionTest)
#include "clip_selection_test.moc"
