/*
 * Hands the maker, and later the requests for a dialog, to the PicEditDialogFactory instantiated
 * for this interface.
 */
#include "picedit/WinFilterCustom_IF.h"

#include "picedit/PicEditDialogFactory.h"

ServiceScope WinFilterCustom_IF::SetFactory(Factory factory) {
  return PicEditDialogFactory<WinFilterCustom_IF>::Set(std::move(factory));
}

std::unique_ptr<WinFilterCustom_IF> WinFilterCustom_IF::Make(QWidget* parent) {
  return PicEditDialogFactory<WinFilterCustom_IF>::Make(parent);
}
