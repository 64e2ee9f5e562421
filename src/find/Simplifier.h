// Traditional to simplified Chinese, through OpenCC, which is loaded when the
// first one is made (so a reader that never searches never loads it).
#pragma once

#include <QLibrary>
#include <QString>

class Simplifier
{
public:
    // `config` is an OpenCC configuration: a file name in OpenCC's data
    // folder, or a path.
    explicit Simplifier(const QString &config = QStringLiteral("t2s.json"));
    ~Simplifier();
    Simplifier(const Simplifier &) = delete;
    Simplifier &operator=(const Simplifier &) = delete;

    // Whether OpenCC and its data could be loaded.
    bool IsLoaded() const { return converter_ != nullptr; }

    // `text` in simplified characters; `text` itself when OpenCC is missing.
    QString Convert(const QString &text) const;

private:
    using Convert_t = char *(*)(void *, const char *, std::size_t);
    using Free_t = void (*)(char *);
    using Close_t = int (*)(void *);

    QLibrary library_;
    void *converter_ = nullptr;
    Convert_t convert_ = nullptr;
    Free_t free_ = nullptr;
    Close_t close_ = nullptr;
};
