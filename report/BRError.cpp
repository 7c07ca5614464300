/*
 * Keeps the message as a QString and as what() text.
 */
#include "report/BRError.h"

EBRError::EBRError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}
