#pragma once
#include "support/TestChild.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Kills a download at random points: each round prepares its reply, starts the child scenario
// (which runs the download at once), kills it with SIGKILL after a random wait below maxWaitMs
// (unless it ended first), and lets the test check what it left and run the next start. The
// rounds stop at `rounds` or once `budgetMs` have passed; the number run is returned. The seed
// is printed with every failure, so that a round can be replayed.
struct KillLoop {
    QString scenario;
    QStringList args;
    int rounds = 10;
    int maxWaitMs = 1500;
    qint64 budgetMs = 90000;

    int run(const std::function<void(int round)>& prepare, const std::function<void(int round)>& afterKill) const
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        SCOPED_TRACE("semilla " + std::to_string(seed));
        QElapsedTimer elapsed;
        elapsed.start();
        int round = 0;
        for (; round < rounds && elapsed.elapsed() < budgetMs; ++round) {
            SCOPED_TRACE("vuelta " + std::to_string(round));
            prepare(round);
            QString failure;
            ChildProgram child = startChild(scenario, args, &failure);
            if (!child.process) {
                ADD_FAILURE() << failure.toStdString();
                return round;
            }
            child.process->waitForFinished(int(random.bounded(maxWaitMs)));
            child.process->kill();
            if (!child.waitForEnd(30000)) {
                ADD_FAILURE() << "la estación no terminó";
                return round;
            }
            afterKill(round);
            if (::testing::Test::HasFatalFailure())
                return round;
        }
        ::testing::Test::RecordProperty("vueltas", round);
        return round;
    }
};
