#pragma once
// The pictures and cursors shipped with the program, each reached through its own accessor.
// A picture is opened on first use (a Qt resource of this library, ":/Resources/" + its stored
// name, read as PNG), kept until the program ends and shared: every call
// returns the same QImage (same cacheKey). A failed open returns a null picture and is not
// remembered, so the next call opens again. Pictures are Format_ARGB32_Premultiplied with their
// transparency kept.
//
// A status icon is composed once from its picture and its grey mask (black opaque, white clear).
//
// Pictures: any thread (the caches share one mutex, never held while opening). Cursors: main
// thread (a cursor holds a pixmap). An open started ahead runs on a thread of its own.
#include <QCursor>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace AppResources {

// Opens one shipped picture by its stored name, exactly as stored (" PicLock.png" with its
// leading blank, "PicTbBack" without an extension); null when it cannot. May throw.
using Opener = std::function<QImage(const QString& name)>;
// Installs an opener (tests); nullptr restores OpenShipped. Empties every cache.
void SetOpener(Opener opener);
// The real opener: the resource through ReadPng.
QImage OpenShipped(const QString& name);
// A PNG file or resource through Qt's own PNG reader, which no image plug-in is asked about (so
// none is loaded), refusing a declared size beyond 1 GiB; null when it cannot be read.
QImage ReadPng(const QString& path);

// Plain pictures.
QImage PicAbout();
QImage PicIcon();
// Starts opening the program's icon on a worker thread, so that start-up need not wait for its
// large PNG; PicIcon() called meanwhile waits for that open instead of opening it again. Nothing
// when it is open already or on its way.
void OpenPicIconAhead();
QImage PicLock();
QImage PicUnLock();
QImage OrvelFilePicSearch();
QImage OrvelFilePicNotFound();  // the file model's own picture
QImage OrvelFilePicComputer();  // the file model's own picture
QImage PicLBRowImg();
QImage PicButtonUp();
QImage PicButtonBack();
QImage PicButtonPrev();
QImage PicButtonSingle();
QImage PicButtonSingle2();
QImage PicButtonMulti();
QImage PicButtonMulti2();
QImage PicTbBack();
QImage PicTbPrev();
QImage PicTbSingle();
QImage PicTbMulti();

// Status icons: the picture with its mask as transparency. A picture that cannot be opened
// throws NilObjectException and nothing is kept; while the mask cannot be opened the picture
// is returned opaque and the next call tries the mask again.
QImage RenamerUI_ImgInfo();
QImage RenamerUI_ImgWarn();
QImage RenamerUI_ImgStop();
QImage RenamerUI_ImgOk();
QImage RenamerUI_ImgInfo16();
QImage RenamerUI_ImgWarn16();
QImage RenamerUI_ImgStop16();
QImage RenamerUI_ImgOK16();

// The grey masks of the status icons.
QImage RenamerUI_ImgInfoMask();
QImage RenamerUI_ImgWarnMask();
QImage RenamerUI_ImgStopMask();
QImage RenamerUI_ImgOkMask();
QImage RenamerUI_ImgInfo16Mask();
QImage RenamerUI_ImgWarn16Mask();
QImage RenamerUI_ImgStop16Mask();
QImage RenamerUI_ImgOK16Mask();

// Cursor slots that hold no cursor: a caller given none calls unsetCursor().
std::optional<QCursor> HandCURS();
std::optional<QCursor> GravCURS();
std::optional<QCursor> CrossCURS();

// The magnifier cursors (Qt has none), 32 x 32 with the hot spot at the lens centre; the arrow
// cursor while the picture cannot be opened.
QCursor MagnifyLargerCursor();
QCursor MagnifySmallerCursor();

}  // namespace AppResources
