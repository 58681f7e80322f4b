#pragma once
// Opening a note's data key from its "np" wrap with the note's password.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace note_keys {

// The wrap's parameters are checked (notePasswordParamsMissing); a password
// that does not open it is npBadPassword. The key derivation runs on a worker.
QCoro::Task<SecureBytes> openNpWrap(Json np, QString password);

}  // namespace note_keys
