/*
 * Builds the engine's two exception types, each keeping its message as UTF-8 for what().
 */
#include "platform/dbengine/engineerror.h"

#include <utility>

namespace rivola {

EngineError::EngineError(int code, QString message, QString table)
    : code(code)
    , message(std::move(message))
    , table(std::move(table))
    , m_what(this->message.toUtf8())
{
}

DataAccessError::DataAccessError(QString message)
    : message(std::move(message))
    , m_what(this->message.toUtf8())
{
}

} // namespace rivola
