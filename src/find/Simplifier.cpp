#include "Simplifier.h"

#include <opencc/opencc.h>

Simplifier::Simplifier(const QString &config)
    : library_(QStringLiteral("opencc"), QStringLiteral("1.1"))
{
    if (!library_.load())
        return;
    const auto open = reinterpret_cast<decltype(&opencc_open)>(library_.resolve("opencc_open"));
    convert_ = reinterpret_cast<Convert_t>(library_.resolve("opencc_convert_utf8"));
    free_ = reinterpret_cast<Free_t>(library_.resolve("opencc_convert_utf8_free"));
    close_ = reinterpret_cast<Close_t>(library_.resolve("opencc_close"));
    if (!open || !convert_ || !free_ || !close_)
        return;
    // OpenCC reports a configuration or dictionary it cannot read as -1.
    void *converter = open(config.toUtf8().constData());
    if (converter != reinterpret_cast<void *>(-1) && converter != nullptr)
        converter_ = converter;
}

Simplifier::~Simplifier()
{
    if (converter_)
        close_(converter_);
    // The library stays loaded: unloading a C++ library at run time gains nothing.
}

QString Simplifier::Convert(const QString &text) const
{
    if (!converter_ || text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    char *converted = convert_(converter_, utf8.constData(), std::size_t(utf8.size()));
    if (!converted)
        return text;
    const QString result = QString::fromUtf8(converted);
    free_(converted);
    return result;
}
