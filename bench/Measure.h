// What the benchmarks share: timing in milliseconds, medians, and the
// reader's window brought up the way start-up does.
#pragma once

#include "Forms.h"
#include "Themes.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

inline double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The time `action` takes, in milliseconds.
inline double Milliseconds(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

// The median time of `action` over `times` runs, each after `prepare` (not timed).
inline double MedianOf(int times, const std::function<void()> &action, const std::function<void()> &prepare = {})
{
    std::vector<double> samples;
    for (int i = 0; i < times; ++i) {
        if (prepare)
            prepare();
        samples.push_back(Milliseconds(action));
    }
    return Median(samples);
}

// The reader's window, styled and shown.
inline void ShowReader()
{
    Application->Initialize();
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
}

// Replaces the full text with itself 100 times over, as a paste does.
// Returns the length of the new text.
inline qsizetype PasteHundredfold()
{
    const QString text = Form1->Memo2->toPlainText();
    QString large;
    for (int i = 0; i < 100; ++i)
        large += text + QLatin1Char('\n');
    Form1->Memo2->selectAll();
    Form1->Memo2->insertPlainText(large);
    QApplication::processEvents();
    return large.size();
}

// Figures printed with three decimals.
inline QTextStream &Figures(QTextStream &out)
{
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    return out;
}
