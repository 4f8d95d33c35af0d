#pragma once
// The Auto size of the profiles made for a device's small screen (3GP
// phones, iPhone, iPod Touch, PSP): a size the device plays, at which the
// picture keeps the shape it is shown at.
#include <QSize>
#include <QString>

namespace vc {

struct TDeviceFrameSize {
  QSize Size;         // the coded size, square pixels
  bool Bars = false;  // the picture is padded to Size's shape with black bars
};

// The profile's Auto size is set by the device rather than by the source.
bool HasDeviceFrameSize(const QString& container, const QString& key);

// shown: the source's picture as it is shown (upright, square pixels); an
// empty size gives the device's box as it is.
TDeviceFrameSize DeviceAutoFrameSize(const QString& container, const QString& key, QSize shown);

}  // namespace vc
