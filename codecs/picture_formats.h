// Registers every picture class by file extension; called once, before the first lookup.
#pragma once

void RegisterPictureFormats();
