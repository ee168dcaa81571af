// The data module's global instance.
#include "editor/data_module.h"

TDataModule1* DataModule1 = nullptr;
