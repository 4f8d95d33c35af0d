#pragma once
// The text of video-convert --show-profile NAME.
#include <QString>

namespace vc {

// What the profile in row offers for each setting (the lists the window's
// boxes show after Auto) and what Auto picks, worked out by the argument
// builder itself on two example sources, since Auto depends on the source.
QString ProfileDetailsText(int row);

}  // namespace vc
