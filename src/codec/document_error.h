#pragma once
// The error type of loads, decodes and renders.

#include <QString>

#include <stdexcept>

namespace orvane {

// A load, decode or render failure with a description fit to show after "Details: ".
class DocumentError : public std::runtime_error
{
public:
    explicit DocumentError(const QString &message)
      : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace orvane
