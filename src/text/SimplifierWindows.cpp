#include "Simplifier.h"

#include "T2s.h"

// The conversion is compiled in: only its own configuration is there.
struct Simplifier::Converter
{
};

Simplifier::Simplifier(const QString &config)
{
    if (config == QLatin1String("t2s.json"))
        converter_ = std::make_unique<Converter>();
}

Simplifier::~Simplifier() = default;

QString Simplifier::Convert(const QString &text) const
{
    return converter_ ? T2s::Convert(text) : text;
}
