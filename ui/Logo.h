#pragma once

#include <QIcon>
#include <QImage>

namespace padchorus {

// The embedded logo (a square PNG of at least 256 px), scaled with high-quality resampling.
// Message thread.
QImage logoImage(int size);

// The logo at the sizes trays and window managers ask for, each scaled from the original so
// none is blurred by a second scaling.
QIcon logoIcon();

}  // namespace padchorus
