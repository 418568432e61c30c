/*
 * Encodes pictures as camera files and appends them to a file list, the batch function drawing and
 * adding one camera at a time through the single one.
 */
#include "tools/mksample/SampleCameraFiles.h"

#include "tools/datakit/CameraEncoder.h"

#include <utility>

namespace sample {

bool SampleCamera_Add(SampleFiles* out, std::string_view level, int path, int camera, const RgbPicture& picture,
                      std::string_view place, std::string* error)
{
    std::vector<uint8_t> bytes = CameraEncoder_CameraFile(picture, path, camera);
    if (bytes.empty()) {
        // A null error is allowed; the caller then learns of the failure from the false result
        // alone.
        if (error) {
            *error = std::string(place) + " camera " + std::to_string(camera) + " was not encoded";
        }
        return false;
    }
    out->push_back({CameraEncoder_FileName(level, path, camera), std::move(bytes)});
    return true;
}

bool SampleCamera_AddAll(SampleFiles* out, std::string_view level, int path, std::span<const int> cameras,
                         const std::function<RgbPicture(int)>& picture, std::string_view place, std::string* error)
{
    for (int camera : cameras) {
        // The first failure ends the loop, and the files added before it stay in the list.
        if (!SampleCamera_Add(out, level, path, camera, picture(camera), place, error)) {
            return false;
        }
    }
    return true;
}

} // namespace sample
