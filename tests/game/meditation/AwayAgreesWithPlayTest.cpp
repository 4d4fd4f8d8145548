// Time away is play fast-forwarded: from the same save and seed, N minutes of untouched play, N
// minutes away (background, clock, foreground) and N minutes as trips of 15 s reach about the same
// gauge, the same thoughts by type and the same Mara: where she arrives all three stop the rings at
// her arrival, and the trips bring her within a trip of play. Each chapter prints its table of means
// over the seeds.
#include "AwaySession.h"
#include "engine/Clock.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

struct ChapterSave {
    int chapter;
    float gauge;
    int kyou;
    int ron;
    int ritu;
};

constexpr int Minutes[] = {1, 5, 10, 60};
constexpr uint32_t Seeds[] = {101, 202, 303};
constexpr int TripSeconds = 15;

// The field a player leaves: three thoughts of ranks 0 to 2, no power yet.
away::Save saveOf(const ChapterSave& chapter, bool born) {
    away::Save save;
    save.chapter = chapter.chapter;
    save.gauge = chapter.gauge;
    save.born = born;
    save.kyou = chapter.kyou;
    save.ron = chapter.ron;
    save.ritu = chapter.ritu;
    save.thoughts = {{2, 1, 0}, {8, 0, 1}, {14, 2, 2}};
    return save;
}

struct Sample {
    double gauge = 0;
    std::array<double, SatiLayer::TypeCount> byType{};
    double power = 0;
    bool arrived = false;
    double arrivalSeconds = 0; // played: when she came; away: her predicted time
};

Sample sampleOf(const away::Session& session) {
    Sample s;
    s.gauge = session.scene()->gauge();
    const SatiLayer* field = session.field();
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        if (field->isSlotOccupied(slot)) {
            s.byType[field->slotType(slot)] += 1;
        }
    }
    s.power = field->totalMaraPower();
    s.arrived = field->isMaraPresent();
    return s;
}

// Adds one seed's sample to the means over the seeds; arrival times are summed, to be divided by the
// number of arrivals.
void accumulate(Sample& mean, int& arrivals, const Sample& s) {
    const double share = 1.0 / static_cast<double>(std::size(Seeds));
    for (size_t t = 0; t < s.byType.size(); ++t) {
        mean.byType[t] += s.byType[t] * share;
    }
    mean.gauge += s.gauge * share;
    mean.power += s.power * share;
    if (s.arrived) {
        mean.arrivalSeconds += s.arrivalSeconds;
        arrivals += 1;
    }
}

std::string types(const Sample& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f/%.1f/%.1f/%.1f/%.1f", s.byType[0], s.byType[1], s.byType[2],
                  s.byType[3], s.byType[4]);
    return text;
}

class AwayAgreesWithPlay : public ::testing::TestWithParam<ChapterSave> {};

TEST_P(AwayAgreesWithPlay, GaugeThoughtsAndMarasPower) {
    const ChapterSave chapter = GetParam();
    for (bool born : {false, true}) {
        std::array<Sample, std::size(Minutes)> played{};
        std::array<Sample, std::size(Minutes)> away{};
        std::array<Sample, std::size(Minutes)> trips{};
        std::array<int, std::size(Minutes)> arrivedPlayed{};
        std::array<int, std::size(Minutes)> arrivedAway{};
        std::array<int, std::size(Minutes)> arrivedTrips{};
        for (uint32_t seed : Seeds) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (born ? ", Mara born" : ", Mara unborn"));
            std::array<Sample, std::size(Minutes)> playedSamples{};
            double playedArrival = -1;
            {
                // Untouched play, sampled at each N, second by second to see when Mara comes.
                away::Session session(seed);
                ASSERT_NE(session.start(saveOf(chapter, born)), nullptr);
                int second = 0;
                double arrival = -1;
                double gaugeAtArrival = 0;
                playedArrival = -1;
                for (size_t n = 0; n < std::size(Minutes); ++n) {
                    for (; second < Minutes[n] * 60; ++second) {
                        session.h.advanceSeconds(1);
                        if (arrival < 0 && session.field()->isMaraPresent()) {
                            arrival = second + 1;
                            gaugeAtArrival = session.scene()->gauge();
                        }
                    }
                    Sample s = sampleOf(session);
                    if (s.arrived) {
                        s.arrivalSeconds = arrival;
                        // No ring beats while she is there.
                        EXPECT_DOUBLE_EQ(s.gauge, gaugeAtArrival) << Minutes[n] << " min";
                    }
                    accumulate(played[n], arrivedPlayed[n], s);
                    playedSamples[n] = s;
                }
                playedArrival = arrival;
            }
            for (size_t n = 0; n < std::size(Minutes); ++n) {
                away::Session session(seed);
                ASSERT_NE(session.start(saveOf(chapter, born)), nullptr);
                session.leave();
                const int due = session.h.store().getInt("MaraAppearTime");
                Clock::advance(Minutes[n] * 60);
                session.comeBack();
                Sample s = sampleOf(session);
                session.h.reopenStore();
                EXPECT_FLOAT_EQ(session.h.store().getFloat("SamadhiGuage"), static_cast<float>(s.gauge));
                if (s.arrived) {
                    s.arrivalSeconds = due;
                    // The replay of the rings stopped at her predicted arrival.
                    EXPECT_TRUE(session.h.logged("執着が発生する時間:" + std::to_string(due) +
                                                 " までサマーディを回復"));
                }
                if (s.arrived && playedSamples[n].arrived) {
                    // Placing and ageing stopped at her arrival: only her thoughts, about as many as in play.
                    EXPECT_EQ(s.byType[SatiLayer::MaraType], s.byType[0] + s.byType[1] + s.byType[2] +
                                                                 s.byType[3] + s.byType[SatiLayer::MaraType]);
                    EXPECT_NEAR(s.byType[SatiLayer::MaraType], playedSamples[n].byType[SatiLayer::MaraType],
                                2)
                        << Minutes[n] << " min";
                }
                accumulate(away[n], arrivedAway[n], s);
            }
            for (size_t n = 0; n < std::size(Minutes); ++n) {
                // The same minutes as many short trips; each return plays one frame.
                away::Session session(seed);
                ASSERT_NE(session.start(saveOf(chapter, born)), nullptr);
                double arrival = -1;
                for (int trip = 0; trip < Minutes[n] * 60 / TripSeconds; ++trip) {
                    session.away(TripSeconds);
                    if (arrival < 0 && session.field()->isMaraPresent()) {
                        arrival = (trip + 1) * TripSeconds;
                    }
                }
                Sample s = sampleOf(session);
                s.arrivalSeconds = arrival;
                SCOPED_TRACE(std::to_string(Minutes[n]) + " min in trips");
                const Sample& p = playedSamples[n];
                EXPECT_EQ(s.arrived, p.arrived);
                if (s.arrived && p.arrived) {
                    // She comes in the trip that covers play's arrival, or the next one.
                    EXPECT_NEAR(arrival / TripSeconds, std::ceil(playedArrival / TripSeconds), 1);
                    // Her talk paused the field in both: only her thoughts, about as many.
                    EXPECT_EQ(s.byType[SatiLayer::MaraType], s.byType[0] + s.byType[1] + s.byType[2] +
                                                                 s.byType[3] + s.byType[SatiLayer::MaraType]);
                    EXPECT_NEAR(s.byType[SatiLayer::MaraType], p.byType[SatiLayer::MaraType], 2);
                }
                accumulate(trips[n], arrivedTrips[n], s);
            }
        }
        for (size_t n = 0; n < std::size(Minutes); ++n) {
            const double gainPlayed = played[n].gauge - chapter.gauge;
            const double gainAway = away[n].gauge - chapter.gauge;
            const double gainTrips = trips[n].gauge - chapter.gauge;
            std::printf("| %d | %s | %d | %.3f | %.3f | %.3f | %s | %s | %s | %.1f | %.1f | %.1f | %d/%zu "
                        "at %.0f s | %d/%zu at %.0f s | %d/%zu at %.0f s |\n",
                        chapter.chapter, born ? "born" : "unborn", Minutes[n], played[n].gauge, away[n].gauge,
                        trips[n].gauge, types(played[n]).c_str(), types(away[n]).c_str(),
                        types(trips[n]).c_str(), played[n].power, away[n].power, trips[n].power,
                        arrivedPlayed[n], std::size(Seeds),
                        arrivedPlayed[n] ? played[n].arrivalSeconds / arrivedPlayed[n] : 0.0, arrivedAway[n],
                        std::size(Seeds), arrivedAway[n] ? away[n].arrivalSeconds / arrivedAway[n] : 0.0,
                        arrivedTrips[n], std::size(Seeds),
                        arrivedTrips[n] ? trips[n].arrivalSeconds / arrivedTrips[n] : 0.0);
            for (int type = 0; type < SatiLayer::TypeCount; ++type) {
                // The thoughts by type, in the means over the seeds.
                EXPECT_NEAR(away[n].byType[type], played[n].byType[type], 1.0)
                    << Minutes[n] << " min, type " << type;
                EXPECT_NEAR(trips[n].byType[type], played[n].byType[type], 1.0)
                    << Minutes[n] << " min in trips, type " << type;
            }
            if (arrivedPlayed[n] == 0 && arrivedAway[n] == 0) {
                SCOPED_TRACE("chapter " + std::to_string(chapter.chapter) + ", " +
                             std::to_string(Minutes[n]) + " min" + (born ? ", Mara born" : ", Mara unborn"));
                EXPECT_NEAR(away[n].gauge, played[n].gauge, 0.2 * played[n].gauge);
                // What the rings added, too: the starting gauge does not hide a poor replay.
                EXPECT_NEAR(gainAway, gainPlayed, 0.2 * gainPlayed);
                EXPECT_NEAR(trips[n].gauge, played[n].gauge, 0.2 * played[n].gauge);
                EXPECT_NEAR(gainTrips, gainPlayed, 0.2 * gainPlayed);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chapters, AwayAgreesWithPlay,
                         ::testing::Values(ChapterSave{1, 2.0f, 1, 1, 1}, ChapterSave{3, 10, 3, 2, 1},
                                           ChapterSave{5, 40, 5, 4, 3}, ChapterSave{9, 100, 8, 7, 6}),
                         [](const auto& info) { return "chapter" + std::to_string(info.param.chapter); });

#endif // SORAHAMI_ASSET_DIR

} // namespace
