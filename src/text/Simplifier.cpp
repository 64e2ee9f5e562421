#include "Simplifier.h"

#include <QLibrary>

#include <opencc/opencc.h>

struct Simplifier::Converter
{
    using Convert_t = char *(*)(void *, const char *, std::size_t);
    using Free_t = void (*)(char *);
    using Close_t = int (*)(void *);

    ~Converter() { close(handle); }

    void *handle = nullptr;
    Convert_t convert = nullptr;
    Free_t free = nullptr;
    Close_t close = nullptr;
};

Simplifier::Simplifier(const QString &config)
{
    // The library stays loaded: unloading a C++ library at run time gains nothing.
    QLibrary library(QStringLiteral("opencc"), QStringLiteral("1.1"));
    if (!library.load())
        return;
    const auto open = reinterpret_cast<decltype(&opencc_open)>(library.resolve("opencc_open"));
    const auto convert = reinterpret_cast<Converter::Convert_t>(library.resolve("opencc_convert_utf8"));
    const auto free = reinterpret_cast<Converter::Free_t>(library.resolve("opencc_convert_utf8_free"));
    const auto close = reinterpret_cast<Converter::Close_t>(library.resolve("opencc_close"));
    if (!open || !convert || !free || !close)
        return;
    // OpenCC reports a configuration or dictionary it cannot read as -1.
    void *handle = open(config.toUtf8().constData());
    if (handle == reinterpret_cast<void *>(-1) || handle == nullptr)
        return;
    converter_.reset(new Converter{handle, convert, free, close});
}

Simplifier::~Simplifier() = default;

QString Simplifier::Convert(const QString &text) const
{
    if (!converter_ || text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    char *converted = converter_->convert(converter_->handle, utf8.constData(), std::size_t(utf8.size()));
    if (!converted)
        return text;
    const QString result = QString::fromUtf8(converted);
    converter_->free(converted);
    return result;
}
