#include "utils/errors.h"

#include "utils/bilingual.h"

QString AppError::message() const { return bilingual(en_, zh_); }
