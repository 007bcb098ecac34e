package android.net;

import android.os.Parcelable;
import org.plat.standin.Calls;

/** Stand-in for the framework's Uri: parse and the text back. */
public final class Uri implements Parcelable {
    private final String text;

    private Uri(String text) {
        this.text = text;
    }

    public static Uri parse(String uriString) {
        Calls.enter("Uri.parse", uriString);
        if (uriString == null) {
            throw new NullPointerException("uriString");
        }
        return new Uri(uriString);
    }

    @Override
    public String toString() {
        return text;
    }
}
