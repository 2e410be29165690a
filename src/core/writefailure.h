#pragma once
// Why a write to a file failed, in the system's words.
#include <QString>

class QFileDevice;

namespace kvr {

// The reason a write to `file` failed. The file layer reports a write that a full disk or a
// size limit cut short as a shorter count without a reason, shown as "Unknown error"; one
// more byte written at the end of the file then fails with the system's reason ("No space
// left on device"). For a file whose content is discarded after the failure (a QSaveFile
// before cancelWriting), since that byte lands in it.
QString WriteFailureReason(QFileDevice& file);

} // namespace kvr
