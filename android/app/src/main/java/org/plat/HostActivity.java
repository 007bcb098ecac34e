package org.plat;

import android.app.Activity;
import android.app.AlertDialog;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.os.StrictMode;
import android.util.Log;
import java.io.File;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import org.libsdl.app.SDLActivity;

/**
 * The activity hosting the game: SDL's activity, plus the calls the game makes into its host.
 *
 * The game calls the static methods below by name on the class named by the package
 * identifier followed by ".TintoraActivity" (one thin subclass per flavour), and QuitGame on
 * the activity object itself. They arrive on the game's thread, so anything touching views
 * goes over to the UI thread. The APK carries no advert network: the advert requests are
 * logged and otherwise left alone, so the game plays on without adverts.
 */
public class HostActivity extends SDLActivity {
    private static final String TAG = "Tintora";
    // Set on the UI thread, read on the game's thread.
    private static volatile HostActivity current;
    private static final int PICK_IMAGE = 4711;
    // The image picker's answer for the game: null while choosing, "" when nothing was
    // chosen, else the path of the private copy. Written on the UI thread, taken by the game.
    private static volatile String pickedImage;

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_ttf", "SDL2_mixer", "SDL2_image", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        // The share step hands other apps a file:// URI (Uri.parse("file://" + path)); from
        // Android 7 the default VM policy turns that into FileUriExposedException.
        StrictMode.setVmPolicy(new StrictMode.VmPolicy.Builder().build());
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (current == this) {
            current = null;
        }
        super.onDestroy();
    }

    private static void onUi(Runnable action) {
        Activity activity = current;
        if (activity != null) {
            activity.runOnUiThread(action);
        }
    }

    public static void AddBannerAds() {
        Log.i(TAG, "AddBannerAds");
    }

    public static void RemoveBannerAds() {
        Log.i(TAG, "RemoveBannerAds");
    }

    public static void InitIntAds() {
        Log.i(TAG, "InitIntAds");
    }

    public static void ShowInt(String eventStr) {
        Log.i(TAG, "ShowInt " + eventStr);
    }

    public static void InitRewardVideo() {
        Log.i(TAG, "InitRewardVideo");
    }

    public static void ShowRewardVideo(String eventStr) {
        // Without an advert network no video is ever watched to the end, so the game's
        // reward call-backs are never made.
        Log.i(TAG, "ShowRewardVideo " + eventStr);
    }

    /** Opens the privacy page in the phone's browser. */
    public static void GoPrivacy() {
        onUi(() -> {
            Activity activity = current;
            if (activity == null) {
                return;
            }
            try {
                activity.startActivity(new Intent(Intent.ACTION_VIEW,
                        Uri.parse(activity.getString(R.string.privacy_url))));
            } catch (android.content.ActivityNotFoundException e) {
                Log.w(TAG, "GoPrivacy: no browser", e);
            }
        });
    }

    /** The gallery's back key without an activity object: asks, then leaves. */
    public static void DoExit() {
        onUi(() -> {
            if (current != null) {
                current.askToQuit();
            }
        });
    }

    /** The first back-key press of a run; the gallery's own back key decides about leaving. */
    public static void ApplicationQuit() {
        Log.i(TAG, "ApplicationQuit");
    }

    /** The gallery's back key: asks the player, then ends the app. */
    public void QuitGame() {
        runOnUiThread(this::askToQuit);
    }

    private void askToQuit() {
        if (isFinishing()) {
            return;
        }
        new AlertDialog.Builder(this)
                .setTitle(R.string.quit_title)
                .setMessage(R.string.quit_message)
                .setPositiveButton(R.string.quit_yes, (dialog, which) -> finish())
                .setNegativeButton(R.string.quit_no, null)
                .show();
    }

    /** Opens the system image picker; the choice is copied into private storage. */
    public static void PickImage() {
        pickedImage = null;
        onUi(() -> {
            Activity activity = current;
            if (activity == null) {
                pickedImage = "";
                return;
            }
            Intent intent = new Intent(Intent.ACTION_GET_CONTENT);
            intent.setType("image/*");
            intent.addCategory(Intent.CATEGORY_OPENABLE);
            try {
                activity.startActivityForResult(intent, PICK_IMAGE);
            } catch (android.content.ActivityNotFoundException e) {
                Log.w(TAG, "PickImage: no image picker", e);
                pickedImage = "";
            }
        });
    }

    /** The picker's answer once (null while the player is still choosing). */
    public static String TakePickedImage() {
        String answer = pickedImage;
        if (answer != null) {
            pickedImage = null;
        }
        return answer;
    }

    @Override
    protected void onActivityResult(int requestCode, int resultCode, Intent data) {
        if (requestCode != PICK_IMAGE) {
            super.onActivityResult(requestCode, resultCode, data);
            return;
        }
        if (resultCode != RESULT_OK || data == null || data.getData() == null) {
            pickedImage = "";
            return;
        }
        // The game reads files, not content URIs: copy the choice next to its other data.
        File copy = new File(getFilesDir(), "picked_image");
        try (InputStream in = getContentResolver().openInputStream(data.getData());
             OutputStream out = new FileOutputStream(copy)) {
            byte[] buffer = new byte[65536];
            int n;
            while (in != null && (n = in.read(buffer)) > 0) {
                out.write(buffer, 0, n);
            }
            pickedImage = copy.getAbsolutePath();
        } catch (java.io.IOException | SecurityException e) {
            Log.w(TAG, "PickImage: cannot copy the chosen image", e);
            pickedImage = "";
        }
    }
}
