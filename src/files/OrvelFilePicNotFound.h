#pragma once
// The 128 x 128 picture shown for a file that is not there. Loaded once from the program's
// resources; every call returns the same picture (same cacheKey). Any thread.
#include <QImage>

const QImage& OrvelFilePicNotFound();
