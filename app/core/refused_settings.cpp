/*
 * Checks the chosen sample rate, audio bit rate, frame rate and frame size against what the
 * resolved encoders and container accept, and gives one filled-in message per refused setting. The
 * one-argument form resolves the output first and then runs the same checks. Each check is skipped
 * when its text is not a positive number, and for the frame rate and frame size also when the
 * output is audio only.
 */
#include "core/refused_settings.h"

#include <QSize>

#include "core/encoder_limits.h"
#include "core/message_texts.h"

namespace vc {

namespace {

// The message texts mark their three slots as 1%, 2% and 3%; each is replaced in turn on the
// pattern, which is taken by value, so the stored message is not changed.
QString Filled(QString pattern, const QString& encoder, const QString& value, const QString& accepted) {
  return pattern.replace(QLatin1String("1%"), encoder)
      .replace(QLatin1String("2%"), value)
      .replace(QLatin1String("3%"), accepted);
}

}  // namespace

QStringList RefusedSettingReasons(const TCusOutputOptions& record) {
  return RefusedSettingReasons(record, ResolveOutput(record));
}

QStringList RefusedSettingReasons(const TCusOutputOptions& record, const TResolvedOutput& v) {
  QStringList reasons;

  bool ok = false;
  const int rate = record.SampleRate.trimmed().toInt(&ok);
  // Refused when the nearest rate this codec and container take is not the chosen rate itself; the
  // message then lists every accepted rate.
  if (ok && rate > 0 && NearestAcceptedSampleRate(v.ACodec, v.Ext, rate) != rate) {
    QStringList accepted;
    for (const int taken : AcceptedSampleRates(v.ACodec, v.Ext)) accepted << QString::number(taken);
    reasons << Filled(Messages().MS_RefusedSampleRate, v.ACodec, QString::number(rate),
                      accepted.join(QStringLiteral(", ")));
  }

  // A rate below the encoder's floor (a WMV list once offered 16 kb/s).
  const double audioRate = record.AudioBitRate.trimmed().toDouble(&ok);
  const double lowest = MinAudioBitRate(v.ACodec);
  if (ok && audioRate > 0 && audioRate < lowest)
    reasons << Filled(Messages().MS_RefusedAudioBitRate, v.ACodec, record.AudioBitRate.trimmed(),
                      QString::number(lowest));

  const int fps = record.FrameRate.trimmed().toInt(&ok);
  // Audio-only outputs have no video encoder to check, so the frame rate and frame size are passed
  // over for them.
  if (!v.AudioOnly && ok && fps > 0 && NearestAcceptedFrameRate(v.VCodec, fps) != fps) {
    QStringList accepted;
    for (const int taken : AcceptedFrameRates(v.VCodec)) accepted << QString::number(taken);
    reasons << Filled(Messages().MS_RefusedFrameRate, v.VCodec, QString::number(fps),
                      accepted.join(QStringLiteral(", ")));
  }

  if (!v.AudioOnly && !record.FrameSize.isEmpty()) {
    // The size comes from the resolved text, which is what the builder would write; x must be
    // above 0, so a text without 'x', or one that starts with it, is never reported.
    const int x = v.SizeText.indexOf(QLatin1Char('x'));
    const QSize size(v.SizeText.left(x).toInt(), v.SizeText.mid(x + 1).toInt());
    const QSize accepted = AcceptedFrameSize(v.VCodec, size);
    if (x > 0 && size.isValid() && accepted != size)
      reasons << Filled(Messages().MS_RefusedFrameSize, v.VCodec, v.SizeText,
                        QStringLiteral("%1x%2").arg(accepted.width()).arg(accepted.height()));
  }
  return reasons;
}

}  // namespace vc
