// Decodes a GIF file with giflib and prints, per frame, its size and its
// pixel indices: the independent reader for the command-line tests.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "giflib: %s\n", GifErrorString(gif ? gif->Error : error));
        return 1;
    }
    std::printf("screen %d %d frames %d\n", gif->SWidth, gif->SHeight, gif->ImageCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::printf("frame %d %d colors %d pixels", image.ImageDesc.Width, image.ImageDesc.Height,
                    map ? map->ColorCount : 0);
        for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p)
            std::printf(" %d", image.RasterBits[p]);
        std::printf("\n");
    }
    DGifCloseFile(gif, &error);
    return 0;
}
