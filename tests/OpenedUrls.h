// Records the addresses the program hands to the system to open in a browser.
//
// On Linux the addresses go through Qt's URL handlers, which the recorder
// takes the place of. On Windows the system's shell opens them: for as long
// as the recorder lives, https is opened by url_recorder.exe (built beside
// the tests), which writes each address it is asked to open to a file that
// Urls() reads.
#pragma once

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class OpenedUrls : public QObject
{
    Q_OBJECT

public:
#ifdef Q_OS_WIN
    OpenedUrls()
    {
        const QString recorder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                          + QStringLiteral("/url_recorder.exe"));
        QSettings command = Command();
        previous_ = command.value(QStringLiteral("."));
        command.setValue(QStringLiteral("."), QStringLiteral("\"%1\" \"%2\" \"%3\"")
                                                  .arg(recorder, QDir::toNativeSeparators(File()), QStringLiteral("%1")));
    }
    ~OpenedUrls() override
    {
        QSettings command = Command();
        if (previous_.isValid())
            command.setValue(QStringLiteral("."), previous_);
        else
            command.remove(QStringLiteral("."));
    }

    // What was opened, once `count` addresses have come (the shell starts the
    // recorder as a process of its own) or after 20 seconds.
    QList<QUrl> Urls(int count)
    {
        QList<QUrl> urls;
        [[maybe_unused]] const bool all = QTest::qWaitFor([&] {
            QFile file(File());
            urls.clear();
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray &line : file.readAll().split('\n'))
                    if (!line.isEmpty())
                        urls << QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
            return urls.size() >= count;
        }, 20000);
        return urls;
    }

private:
    // The classes the shell reads (under Wine, the machine's: it reads no
    // user's classes).
    static QSettings Command()
    {
        return QSettings(QStringLiteral("HKEY_CLASSES_ROOT\\https\\shell\\open\\command"), QSettings::NativeFormat);
    }
    QString File() const { return folder_.filePath(QStringLiteral("opened.txt")); }
    QTemporaryDir folder_;
    QVariant previous_;
#else
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    QList<QUrl> Urls(int) const { return urls_; }

public slots:
    void open(const QUrl &url) { urls_ << url; }

private:
    QList<QUrl> urls_;
#endif
};
