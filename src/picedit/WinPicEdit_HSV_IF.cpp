/*
 * Passes the installed maker and the requests for a new dialog to PicEditDialogFactory,
 * instantiated for this interface.
 */
#include "picedit/WinPicEdit_HSV_IF.h"

#include "picedit/PicEditDialogFactory.h"

ServiceScope WinPicEdit_HSV_IF::SetFactory(Factory factory) {
  return PicEditDialogFactory<WinPicEdit_HSV_IF>::Set(std::move(factory));
}

std::unique_ptr<WinPicEdit_HSV_IF> WinPicEdit_HSV_IF::Make(QWidget* parent) {
  return PicEditDialogFactory<WinPicEdit_HSV_IF>::Make(parent);
}
