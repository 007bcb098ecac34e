package com.webelinx.androidutils;

import android.content.Context;
import android.media.MediaScannerConnection;
import android.os.Environment;

/**
 * The helper library's four calls the game uses to save into the phone's gallery: the
 * public pictures folder, and a media scan that makes a new file show in the gallery.
 */
public class Utils {
    private Context context;

    public static Utils CreateInstance() {
        return new Utils();
    }

    public void setContext(Context context) {
        this.context = context;
    }

    /** The folder gallery pictures live under (the shared Pictures folder). */
    public String returnGalleryFolder() {
        return Environment.getExternalStoragePublicDirectory(Environment.DIRECTORY_PICTURES).getAbsolutePath();
    }

    /** Asks the media scanner to index the file; it runs on the caller's (UI) thread. */
    public void RefreshGallery(String path) {
        if (context == null) {
            throw new IllegalStateException("setContext was not called");
        }
        MediaScannerConnection.scanFile(context, new String[] {path}, new String[] {"image/png"}, null);
    }
}
