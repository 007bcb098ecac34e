package com.webelinx.androidutils;

import android.content.Context;
import java.io.File;
import org.plat.standin.Calls;

/**
 * Stand-in for the helper library: the gallery folder is what the test set, and the media
 * scan insists on a context and on the file being there, as the real scan needs both.
 */
public class Utils {
    public static String galleryFolder;
    private Context context;

    public static Utils CreateInstance() {
        Calls.enter("Utils.CreateInstance");
        return new Utils();
    }

    public void setContext(Context context) {
        Calls.enter("Utils.setContext", context == null ? null : context.getClass().getName());
        this.context = context;
    }

    public String returnGalleryFolder() {
        Calls.enter("Utils.returnGalleryFolder");
        if (context == null) {
            throw new IllegalStateException("setContext was not called");
        }
        return galleryFolder;
    }

    public void RefreshGallery(String path) {
        Calls.enter("Utils.RefreshGallery", path);
        if (context == null) {
            throw new IllegalStateException("setContext was not called");
        }
        if (!new File(path).isFile()) {
            throw new IllegalArgumentException("no such file: " + path);
        }
    }
}
