#pragma once
// The 128 x 128 picture of the computer place. Loaded once from the program's resources; every
// call returns the same picture (same cacheKey). Any thread.
#include <QImage>

const QImage& OrvelFilePicComputer();
