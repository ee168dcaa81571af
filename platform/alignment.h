// Horizontal alignment and vertical text layout of controls.
#pragma once

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
