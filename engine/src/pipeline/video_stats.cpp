// The video statistics file (-vstats, -vstats_file): one line per encoded
// video packet.
#include <cmath>
#include <cstdio>

#include "pipeline/custom_ffmpeg.h"

namespace engine {

namespace {

// The library's quality unit per quantiser step.
constexpr double QpToLambda = 118;

// Normalised mean squared error to decibels: 0.0001 gives 40.
double Psnr(double meanSquaredError) { return -10.0 * std::log10(meanSquaredError); }

}  // namespace

// Opens the statistics file on the first call and fails fatally if it cannot. Quality, picture
// type and error sums come from the side data that WritePacket stored on ost for the last packet.
void TCustomFFmpeg::DoVideoStats(TOutputStream* ost, int frameSize) {
  if (VstatsFile == nullptr) {
    VstatsFile.reset(std::fopen(VstatsFileName.c_str(), "w"));
    if (VstatsFile == nullptr) FatalError("fopen() failed: " + VstatsFileName);
  }
  const AVCodecContext* enc = ost->EncCtx;
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;

  const int frameNumber = static_cast<int>(ost->FrameNumber);
  // A Quality of 236 prints as q= 2.0.
  const double quality = ost->Quality / QpToLambda;
  if (VstatsVersion <= 1)
    std::fprintf(VstatsFile, "frame= %5d q= %2.1f ", frameNumber, quality);
  else
    std::fprintf(VstatsFile, "out= %2d st= %2d frame= %5d q= %2.1f ", ost->FileIndex, ost->Index, frameNumber, quality);

  if (enc->flags & AV_CODEC_FLAG_PSNR)
    std::fprintf(VstatsFile, "PSNR= %6.2f ",
                 Psnr(static_cast<double>(ost->Error[0]) / (enc->width * enc->height * 255.0 * 255.0)));

  std::fprintf(VstatsFile, "f_size= %6d ", frameSize);
  double seconds = static_cast<double>(ff::av_stream_get_end_pts(ost->St)) * av_q2d(ost->St->time_base);
  // The 0.01-second floor keeps the average from dividing by zero early on.
  if (seconds < 0.01) seconds = 0.01;
  // One packet per encoder tick is assumed: 5000 bytes at 1/25 gives 5000 * 8 * 25 / 1000 = 1000
  // kbit/s.
  const double bitRate = frameSize * 8 / av_q2d(enc->time_base) / 1000.0;
  const double averageBitRate = static_cast<double>(ost->DataSize) * 8 / seconds / 1000.0;
  std::fprintf(VstatsFile, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               static_cast<double>(ost->DataSize) / 1024, seconds, bitRate, averageBitRate);
  std::fprintf(VstatsFile, "type= %c\n", ff::av_get_picture_type_char(static_cast<AVPictureType>(ost->PictType)));
}

}  // namespace engine
