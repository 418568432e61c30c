/*
 * Places the vault's crawler on its switch and supplies its art by drawing the works' crawler and
 * flyer files and keeping just the two the vault needs.
 */
#include "tools/mksample/SampleVaultCrawler.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/CrawlingGrelRecord.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleFlyingGrel.h"
#include "tools/mksample/SampleMech4.h"

using namespace sample;

void SampleVaultCrawler_AddRecord(PathDescription* d)
{
    CrawlingGrelRecord crawler;
    crawler.start = 2;
    crawler.direction = 1;
    crawler.wakeSwitch = kVaultCrawlerSwitch;
    d->records.push_back(PathRecord_Of(MapRecordType::CrawlingGrel,
                                       MapRect{int16_t(kVaultCrawlerX), int16_t(kVaultFloorY - 10),
                                               int16_t(kVaultCrawlerX + 20), int16_t(kVaultFloorY)},
                                       crawler));
}

bool SampleVaultCrawler_AddArt(SampleFiles* out, std::string* error)
{
    // The works' halls draw them: the crawler's own bundle, and the puff its factory asks for with the flyers'.
    SampleFiles works;
    // Drawn into a local list, so the files not picked below are dropped with it instead of
    // reaching the vault's archive.
    if (!SampleCrawlingGrel_Art(&works, error) || !SampleFlyingGrel_Art(&works, error)) {
        return false;
    }
    int found = 0;
    for (SampleFile& f : works) {
        if (f.name == "CRAWLGRL.BND" || f.name == "VAPOR.BAN") {
            out->push_back(std::move(f));
            ++found;
        }
    }
    // The picks go by file name, so renaming either file in the works' art ends here. On failure
    // out may already hold one of them.
    if (found != 2 && error) {
        *error = "the works' halls drew no CRAWLGRL.BND or VAPOR.BAN";
    }
    return found == 2;
}
