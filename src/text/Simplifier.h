// Traditional to simplified Chinese. Through OpenCC, loaded when the first
// one is made (so a reader that never searches never loads it); on Windows,
// through the same conversion compiled in (T2s).
#pragma once

#include <QString>

#include <memory>

class Simplifier
{
public:
    // `config` is an OpenCC configuration: a file name in OpenCC's data
    // folder, or a path. The compiled-in conversion is "t2s.json".
    explicit Simplifier(const QString &config = QStringLiteral("t2s.json"));
    ~Simplifier();
    Simplifier(const Simplifier &) = delete;
    Simplifier &operator=(const Simplifier &) = delete;

    // Whether the conversion could be loaded.
    bool IsLoaded() const { return converter_ != nullptr; }

    // `text` in simplified characters; `text` itself when nothing is loaded.
    QString Convert(const QString &text) const;

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
};
